#pragma once
// What the shell answers for one request to the window's own origin: the request path is mapped to a stored
// file (with fallbacks that end at the page), the file is decoded, typed, and a page gets its policy header.
// The backend turns the result into the web view's response.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_provider.hpp"

namespace vexlora::shell {

inline constexpr std::string_view csp_header_name = "Content-Security-Policy";

struct AssetResponse {
  bool found = false;  // false only when not even the page exists: the backend answers "asset not found"
  std::vector<std::uint8_t> body;
  std::string content_type;
  std::string key;                  // the stored file that answered
  std::optional<std::string> csp;   // value of the policy header; only for pages
};

// The request path as a table key: one trailing "/" dropped, percent-decoded (invalid UTF-8 becomes U+FFFD),
// empty -> "index.html", one leading "/" dropped, split at "/" and "\" with empty and "." parts left out, and
// joined with "/" behind a leading "/".
std::string asset_key(std::string_view request_path);

// The type of a served file: "text/html" when the bytes open with an HTML doctype or tag, otherwise by the
// key's extension.
std::string asset_content_type(std::string_view key, std::span<const std::uint8_t> body);

// The configured policy with the page's hashes added: script hashes to "script-src" (behind 'self', added when
// missing), style hashes to "style-src"; directives joined by "; ".
std::string page_policy(std::string_view policy, std::span<const CspHash> hashes);

// The policy that pages are served with.
struct PagePolicy {
  std::string_view directives;  // as configured
  bool add_hashes = true;       // false: sent as configured, without the page's hashes
};

AssetResponse serve_asset(const AssetProvider& provider, PagePolicy policy, std::string_view request_path);

}  // namespace vexlora::shell
