/*
 * Maps a request path to a stored file and builds the response. serve_asset normalises the path
 * once with request_path_text, then tries up to four candidate names. Each candidate is turned
 * into a table key by key_from_path and looked up and decoded through the provider. The first hit
 * is typed by asset_content_type, and a key ending in ".html" also gets page_policy's header,
 * built from the configured directives plus the page's hashes unless those are turned off. No
 * state is shared between calls.
 */
#include "shell/asset_server.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vexlora::shell {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two more characters must follow the "%", so a "%4" at the end is copied as it is. Example:
    // "a%2Fb" becomes "a/b", which key_from_path then splits like any other separator, while "%zz"
    // stays unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

// Replaces every maximal ill-formed subsequence with U+FFFD, as Unicode recommends, so that one bad byte
// costs one replacement and never swallows the valid bytes behind it.
std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(bytes[i]);
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The second byte's allowed range, narrowed after E0, ED, F0 and F4 to rule out overlong
    // forms, surrogates and code points above U+10FFFF.
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    }
    // Bytes 80 to C1 and F5 to FF never start a sequence and cost one replacement each.
    if (length == 0) {
      out += replacement_character;
      ++i;
      continue;
    }
    std::size_t good = 1;
    // Counts the lead plus each continuation byte that lies in its range, stopping at the first
    // that does not or at the end of the input.
    while (good < length && i + good < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i + good]);
      const unsigned char low = good == 1 ? second_low : 0x80;
      const unsigned char high = good == 1 ? second_high : 0xBF;
      if (c < low || c > high) break;
      ++good;
    }
    if (good == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += replacement_character;
    }
    // Only the accepted bytes are skipped, so the byte that broke a sequence is read again as a
    // possible lead. Example: E2 82 41 gives one replacement, then "A".
    i += good;
  }
  return out;
}

// The request path as the fallbacks use it: decoded, without one trailing and one leading "/".
std::string request_path_text(std::string_view request_path) {
  // Example: "/" ends up empty and so becomes "index.html", and "/docs/" becomes "docs".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = to_valid_utf8(percent_decode(request_path));
  if (path.empty()) return "index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

// Separators are "/" and "\"; ".." is kept as a part: keys are only ever compared with the table's own, so
// nothing outside the table can be named.
std::string key_from_path(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  // Using "<=" lets the part after the last separator be read as well. Empty parts from doubled,
  // leading or trailing separators are skipped. Example: a//b\./c/ gives "/a/b/c", and an empty
  // path gives "/".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  if (key.empty()) key.push_back('/');
  return key;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(static_cast<char>(bytes[i])) != prefix[i]) return false;
  }
  return true;
}

// The HTML signatures of content sniffing: a doctype, a comment or one of the usual opening tags, each
// followed by a blank or ">".
bool looks_like_html(std::span<const std::uint8_t> body) {
  constexpr std::array<std::string_view, 17> openings = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1",    "<div",  "<font", "<table",
      "<a",             "<style", "<title", "<b",    "<body",   "<br",    "<p",    "<!--"};
  std::size_t start = 0;
  while (start < body.size() &&
         (body[start] == ' ' || body[start] == '\t' || body[start] == '\n' || body[start] == '\f' ||
          body[start] == '\r')) {
    ++start;
  }
  const auto rest = body.subspan(start);
  return std::ranges::any_of(openings, [&](std::string_view opening) {
    // A character must follow the signature, so a body that is exactly "<html" does not count, and
    // "<a" does not match "<abbr".
    return starts_with_ignoring_case(rest, opening) && rest.size() > opening.size() &&
           (rest[opening.size()] == ' ' || rest[opening.size()] == '>');
  });
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> split_at_blanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Splits at ";" and then at blanks. The first word names the directive and the rest are its
// sources. Empty segments are skipped, names keep their case, and a directive given twice stays
// twice.
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::vector<std::string> words = split_at_blanks(policy.substr(start, end - start));
    if (!words.empty()) {
      Directive directive{std::move(words.front()), {}};
      directive.sources.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
      directives.push_back(std::move(directive));
    }
    start = end + 1;
  }
  return directives;
}

void add_hashes(std::vector<Directive>& directives, std::string_view name, std::span<const CspHash> hashes,
                CspHashKind kind) {
  // When a kind has no hashes, the policy keeps its configured form, and 'self' is not added
  // either.
  const bool any = std::ranges::any_of(hashes, [&](const CspHash& hash) { return hash.kind == kind; });
  if (!any) return;
  // The name is compared exactly, so only the first directive spelled in lower case is extended.
  // When there is none, a new directive is appended at the end.
  auto it = std::ranges::find(directives, name, &Directive::name);
  if (it == directives.end()) {
    directives.push_back(Directive{std::string{name}, {}});
    it = directives.end() - 1;
  }
  // A list of hashes alone would refuse the page's own script files.
  if (std::ranges::find(it->sources, "'self'") == it->sources.end()) it->sources.emplace_back("'self'");
  for (const CspHash& hash : hashes) {
    if (hash.kind == kind) it->sources.emplace_back(hash.source);
  }
}

}  // namespace

std::string asset_key(std::string_view request_path) { return key_from_path(request_path_text(request_path)); }

std::string asset_content_type(std::string_view key, std::span<const std::uint8_t> body) {
  if (looks_like_html(body)) return "text/html";
  // The extension comes from the last path part only, so a dot in a folder name does not count.
  // Example: "/v1.2/readme" has none and is served as application/octet-stream, while "/app.JS"
  // gets "text/javascript".
  const std::size_t slash = key.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (equals_ignoring_case(extension, "html")) return "text/html";
  if (equals_ignoring_case(extension, "css")) return "text/css";
  if (equals_ignoring_case(extension, "js")) return "text/javascript";
  return "application/octet-stream";
}

// Example: "default-src 'self'" with one script hash becomes "default-src 'self'; script-src
// 'self' <hash>". Runs of blanks between sources come out as single spaces.
std::string page_policy(std::string_view policy, std::span<const CspHash> hashes) {
  std::vector<Directive> directives = parse_policy(policy);
  add_hashes(directives, "script-src", hashes, CspHashKind::script);
  add_hashes(directives, "style-src", hashes, CspHashKind::style);

  std::string header;
  for (const Directive& directive : directives) {
    if (!header.empty()) header += "; ";
    header += directive.name;
    for (const std::string& source : directive.sources) {
      header += ' ';
      header += source;
    }
  }
  return header;
}

AssetResponse serve_asset(const AssetProvider& provider, PagePolicy policy, std::string_view request_path) {
  const std::string path = request_path_text(request_path);
  // Example: "/docs/" tries the keys "/docs", "/docs.html", "/docs/index.html" and "/index.html".
  // The last key makes every unknown path fall back to the page. Each try decodes the stored file
  // when it exists.
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = key_from_path(candidate);
    std::optional<std::vector<std::uint8_t>> body = lookup_asset(provider, key);
    if (!body) continue;

    AssetResponse response;
    response.found = true;
    response.content_type = asset_content_type(key, *body);
    // Whether a policy is sent depends on the key's extension, compared with case, and not on the
    // sniffed type.
    if (key.ends_with(".html")) {
      const std::vector<CspHash> hashes = policy.add_hashes ? page_hashes(provider, key) : std::vector<CspHash>{};
      response.csp = page_policy(policy.directives, hashes);
    }
    response.body = std::move(*body);
    response.key = std::move(key);
    return response;
  }
  return AssetResponse{};
}

}  // namespace vexlora::shell
