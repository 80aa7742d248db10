// Fuzzes the asset server's request-path logic: any request path, as raw bytes, against a small table that
// has pages in folders and one stream that does not decode.
//
// Checked: the key of any path is well formed (valid UTF-8, "/" in front, no empty, "." or "\" parts);
// every request is answered from a stored file that decodes, with exactly that file's bytes; a path whose
// own key names such a file gets that file; pages and only pages carry the policy, with the page hash in it.

#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/asset_provider.hpp"
#include "shell/asset_server.hpp"

namespace {

using namespace vexlora;

constexpr std::string_view policy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'; connect-src 'self'";
constexpr std::string_view page_hash = "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='";

struct File {
  std::string_view key;
  std::string_view text;  // empty: a stream that does not decode
  std::string_view type;
};

constexpr File files[] = {
    {"/index.html", "<!DOCTYPE html>\n<html><body>page</body></html>\n", "text/html"},
    {"/css/styles.css", "body { margin: 0; }\n", "text/css"},
    {"/js/app.js", "const x = 1;\n", "text/javascript"},
    {"/docs/index.html", "<html>docs</html>", "text/html"},
    {"/guide.html", "<html>guide</html>", "text/html"},
    {"/é/ü.html", "<p>non-ASCII key</p>", "text/html"},
    {"/broken.css", "", ""},
};

struct Table {
  std::deque<std::vector<std::uint8_t>> streams;
  std::vector<shell::AssetEntry> entries;
  std::vector<shell::CspHash> global{{shell::CspHashKind::script, page_hash}};
  std::vector<shell::PageHashEntry> pages;
  shell::AssetProvider provider() const { return {entries, pages, global}; }
};

std::vector<std::uint8_t> compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data())) {
    std::fprintf(stderr, "brotli failed\n");
    std::exit(1);
  }
  out.resize(size);
  return out;
}

const Table& table() {
  static const Table t = [] {
    Table made;
    for (const File& file : files) {
      made.streams.push_back(file.text.empty() ? std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x42} : compress(file.text));
      made.entries.push_back({file.key, made.streams.back()});
    }
    return made;
  }();
  return t;
}

[[noreturn]] void fault(std::string_view what, std::string_view path, std::string_view detail) {
  std::string shown;
  for (unsigned char c : path) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  std::fprintf(stderr, "FAULT: %.*s\n  path: %s\n  %.*s\n", static_cast<int>(what.size()), what.data(), shown.c_str(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool is_valid_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

const File* good_file(std::string_view key) {
  for (const File& file : files)
    if (file.key == key && !file.text.empty()) return &file;
  return nullptr;
}

void check_key(std::string_view path, const std::string& key) {
  if (!is_valid_utf8(key)) fault("key is not valid UTF-8", path, key);
  if (!key.starts_with('/')) fault("key does not start with /", path, key);
  if (key.find('\\') != std::string::npos) fault("key holds a backslash", path, key);
  if (key == "/") return;  // a path of separators and "." parts only
  if (key.ends_with('/') || key.find("//") != std::string::npos) fault("key has an empty part", path, key);
  if (key.find("/./") != std::string::npos || key.ends_with("/.")) fault("key has a . part", path, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string key = shell::asset_key(path);
  check_key(path, key);

  const shell::AssetResponse response = shell::serve_asset(table().provider(), shell::PagePolicy{policy}, path);
  if (!response.found) fault("a request went unanswered", path, "");
  const File* file = good_file(response.key);
  if (file == nullptr) fault("answered from no stored file that decodes", path, response.key);
  if (std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()) != file->text)
    fault("body is not the file's bytes", path, response.key);
  if (response.content_type != file->type) fault("wrong content type", path, response.content_type);
  if (good_file(key) != nullptr && response.key != key) fault("a stored file's own key was not served", path, key);

  const bool page = response.key.ends_with(".html");
  if (response.csp.has_value() != page) fault("policy header on the wrong file", path, response.key);
  if (page && response.csp->find(page_hash) == std::string::npos) fault("policy lacks the page hash", path, *response.csp);
  return 0;
}
