/*
 * Tests the shell's asset serving. asset_key turns a request path into a table key. serve_asset
 * looks that key up through an AssetProvider and, when nothing matches, tries "<key>.html", then
 * "<key>/index.html", then the root page "/index.html". asset_content_type picks the MIME type,
 * and page_policy merges CSP hashes into the configured policy for HTML responses. Tables come
 * from AssetTableFixture, whose add stores a body the provider can decode and whose add_raw stores
 * bytes unchanged. Each response is checked against lookup_asset on the same provider, so the
 * reported key and the body must agree.
 */
#include "shell/asset_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brotli_fixture.hpp"

namespace vexlora::shell {
namespace {

using test::AssetTableFixture;
using test::bytes_of;
using ::testing::ElementsAre;

// The configured policy every test serves with; style-src and script-src already hold
// 'unsafe-inline', so the hash tests can see new sources land after the existing ones.
constexpr std::string_view policy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'; connect-src 'self'";
// Starts with a newline and spaces before the doctype; the root page body must come back byte for
// byte, so nothing may trim it.
constexpr std::string_view page_text = "\n  <!DOCTYPE html>\n<html lang=\"en\"><body>page</body></html>\n";
constexpr std::string_view style_text = "body { margin: 0; }\n";
constexpr std::string_view script_text = "import { x } from './x.js';\n";
// Each body names its own key, so a wrong fallback shows up as a wrong body as well as a wrong
// key.
constexpr std::string_view docs_text = "<html>docs</html>";
constexpr std::string_view guide_text = "<html>guide.html</html>";
constexpr std::string_view guide_index_text = "<html>guide/index.html</html>";

using Directives = std::map<std::string, std::vector<std::string>>;

// A policy header as a map, since its directives come in no fixed order.
Directives directives_of(std::string_view header) {
  Directives result;
  std::size_t start = 0;
  // Splits on the exact separator "; " and then on single spaces, so it reads only headers already
  // in page_policy's normalized form. The loop runs while start <= size so that the last
  // directive, which has no "; " after it, is read too: for "a b; c", start goes 0, 5, then 8,
  // past the end.
  while (start <= header.size()) {
    std::size_t end = header.find("; ", start);
    if (end == std::string_view::npos) end = header.size();
    std::vector<std::string> words;
    std::string_view directive = header.substr(start, end - start);
    std::size_t word_start = 0;
    while (word_start <= directive.size()) {
      std::size_t word_end = directive.find(' ', word_start);
      if (word_end == std::string_view::npos) word_end = directive.size();
      words.emplace_back(directive.substr(word_start, word_end - word_start));
      word_start = word_end + 1;
    }
    // A map would quietly keep the first of two equal names, so the insert result is checked to
    // flag a directive emitted twice.
    EXPECT_TRUE(result.emplace(words.front(), std::vector<std::string>(words.begin() + 1, words.end())).second)
        << "directive twice: " << words.front();
    start = end + 2;
  }
  return result;
}

// The three files of the real table plus pages in folders, for the later fallbacks.
AssetTableFixture front_end() {
  AssetTableFixture fixture;
  fixture.add("/index.html", page_text);
  fixture.add("/css/styles.css", style_text);
  fixture.add("/js/app.js", script_text);
  fixture.add("/docs/index.html", docs_text);
  fixture.add("/guide.html", guide_text);
  fixture.add("/guide/index.html", guide_index_text);
  // The root page gets an empty list of its own hashes, so its policy holds only the global script
  // hash set below.
  fixture.add_page_hashes("/index.html", {});
  // Global hashes go into every page's policy after the page's own hashes.
  fixture.global = {{CspHashKind::script, "'sha256-script'"}};
  return fixture;
}

struct KeyCase {
  std::string path;
  std::string key;
};

// Keys always start with "/", and empty or "/" means the root page. Backslashes, %2F and %5c all
// become "/". Repeated slashes and "." segments collapse, and a trailing "/" is dropped. ".."
// segments stay as written, so "/css/../js/app.js" is not resolved. An escape decodes only when
// two hex digits follow the "%": "/100%", "/%4" and "/%zz" stay as they are, and in "/%%41" the
// first "%" is kept while "%41" becomes "A". Letter case is kept, and "%2e" collapses to "/"
// rather than to the root page.
TEST(AssetKey, RequestPathsBecomeTableKeys) {
  const std::vector<KeyCase> cases = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.html/", "/index.html"},
      {"index.html", "/index.html"},
      {"/css/styles.css", "/css/styles.css"},
      {"/css\\styles.css", "/css/styles.css"},
      {"\\css\\styles.css", "/css/styles.css"},
      {"/css%2Fstyles.css", "/css/styles.css"},
      {"/css%5cstyles.css", "/css/styles.css"},
      {"/css//styles.css", "/css/styles.css"},
      {"/./css/./styles.css", "/css/styles.css"},
      {"%2e", "/"},
      {"//", "/"},
      {"/..", "/.."},
      {"/css/../js/app.js", "/css/../js/app.js"},
      {"/%2e%2e/secret", "/../secret"},
      {"/a%20b", "/a b"},
      {"/%41%62", "/Ab"},
      {"/100%", "/100%"},
      {"/%4", "/%4"},
      {"/%zz", "/%zz"},
      {"/%%41", "/%A"},
      {"/INDEX.HTML", "/INDEX.HTML"},
      {"/%C3%A9t%C3%A9", "/\xC3\xA9t\xC3\xA9"},
      {"/%F0%9F%93%9D", "/\xF0\x9F\x93\x9D"},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(asset_key(c.path), c.key) << "path: " << c.path;
}

// A cut-off prefix that could still have formed a character is replaced once. A byte that can
// begin no valid sequence breaks on its own, such as C0, or A0 after ED, or 90 after F4, so
// "%C0%AF" gives two replacements and "%F4%90%80%80" gives four. A valid sequence before a broken
// byte passes through unchanged.
TEST(AssetKey, InvalidUtf8BecomesOneReplacementPerBrokenSequence) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<KeyCase> cases = {
      {"%FF", "/" + fffd},
      {"/a%FFb", "/a" + fffd + "b"},
      {"/%C3", "/" + fffd},                         // cut after the lead byte
      {"/%F0%9F%93x", "/" + fffd + "x"},            // three of four bytes, then an ASCII letter
      {"/%C0%AF", "/" + fffd + fffd},               // overlong form
      {"/%ED%A0%80", "/" + fffd + fffd + fffd},     // a surrogate
      {"/%F4%90%80%80", "/" + fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"/%80%80", "/" + fffd + fffd},               // stray continuation bytes
      {"/%E2%82%AC%FF", "/\xE2\x82\xAC" + fffd},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(asset_key(c.path), c.key) << "path: " << c.path;
}

// One serve expectation: the key the response must report, its content type, and whether a CSP
// header comes with it.
struct ServeCase {
  std::string path;
  std::string key;
  std::string content_type;
  bool policy;
};

TEST(ServeAsset, EveryRequestFindsAFile) {
  const AssetTableFixture fixture = front_end();
  // About 25,000 characters of path that match nothing must still end on the root page.
  const std::string long_miss = "/" + std::string(20'000, 'x') + "/deep/" + std::string(5'000, 'y') + ".png";
  std::string long_hit = "/css";
  // Five thousand "/.//" pieces all collapse, so the path still keys to "/css/styles.css".
  for (int i = 0; i < 5'000; ++i) long_hit += "/.//";
  long_hit += "styles.css";

  // "/index" finds "/index.html" through the ".html" fallback, while "/images/logo.png" and "%FF"
  // match nothing and get the root page. Because ".." is kept in the key, "/../css/styles.css"
  // misses and is served the page rather than the stylesheet.
  const std::vector<ServeCase> cases = {
      {"/", "/index.html", "text/html", true},
      {"", "/index.html", "text/html", true},
      {"/index.html", "/index.html", "text/html", true},
      {"/index", "/index.html", "text/html", true},
      {"/index.html/", "/index.html", "text/html", true},
      {"/css/styles.css", "/css/styles.css", "text/css", false},
      {"/css\\styles.css", "/css/styles.css", "text/css", false},
      {"/css%2Fstyles.css", "/css/styles.css", "text/css", false},
      {"/js/app.js", "/js/app.js", "text/javascript", false},
      {"/INDEX.HTML", "/index.html", "text/html", true},
      {"/images/logo.png", "/index.html", "text/html", true},
      {"/favicon.ico", "/index.html", "text/html", true},
      {"%2e", "/index.html", "text/html", true},
      {"%FF", "/index.html", "text/html", true},
      {"..", "/index.html", "text/html", true},
      {"/../index.html", "/index.html", "text/html", true},
      {"/../css/styles.css", "/index.html", "text/html", true},
      {"/./css//./styles.css", "/css/styles.css", "text/css", false},
      {"/docs", "/docs/index.html", "text/html", true},
      {"/docs/", "/docs/index.html", "text/html", true},
      {"/guide", "/guide.html", "text/html", true},
      {"/guide/", "/guide.html", "text/html", true},          // the trailing "/" goes before the fallbacks
      {"/guide%2F", "/guide/index.html", "text/html", true},  // and before decoding
      {long_miss, "/index.html", "text/html", true},
      {long_hit, "/css/styles.css", "text/css", false},
  };
  const AssetProvider provider = fixture.provider();
  for (const ServeCase& c : cases) {
    // Only the first 80 characters go into the trace, so the long cases do not flood the failure
    // output.
    SCOPED_TRACE("path: " + c.path.substr(0, 80));
    const AssetResponse response = serve_asset(provider, {policy}, c.path);
    ASSERT_TRUE(response.found);
    EXPECT_EQ(response.key, c.key);
    EXPECT_EQ(response.content_type, c.content_type);
    EXPECT_EQ(response.csp.has_value(), c.policy);
    // value() throws if the expected key is not in the table, so a mistyped expectation fails too.
    EXPECT_EQ(response.body, lookup_asset(provider, c.key).value());
  }
}

// The root page has no hashes of its own, so script-src gains only the global hash, appended after
// the configured sources; the other directives pass through unchanged.
TEST(ServeAsset, ThePageCarriesThePolicyWithTheScriptHash) {
  const AssetTableFixture fixture = front_end();
  const AssetResponse response = serve_asset(fixture.provider(), {policy}, "/");
  ASSERT_TRUE(response.csp.has_value());
  EXPECT_EQ(directives_of(*response.csp),
            (Directives{{"default-src", {"'self'"}},
                        {"style-src", {"'self'", "'unsafe-inline'"}},
                        {"script-src", {"'self'", "'unsafe-inline'", "'sha256-script'"}},
                        {"connect-src", {"'self'"}}}));
  EXPECT_EQ(response.body, bytes_of(page_text));
}

// The page's script hash comes before the global one. style-src gains only the page's style hash,
// because the only global hash is a script hash.
TEST(ServeAsset, APagesOwnHashesComeBeforeTheGlobalOnes) {
  AssetTableFixture fixture = front_end();
  fixture.add_page_hashes("/docs/index.html", {{CspHashKind::script, "'sha256-inline'"},
                                               {CspHashKind::style, "'sha256-style'"}});
  const AssetResponse response = serve_asset(fixture.provider(), {policy}, "/docs");
  ASSERT_TRUE(response.csp.has_value());
  const Directives got = directives_of(*response.csp);
  EXPECT_THAT(got.at("script-src"), ElementsAre("'self'", "'unsafe-inline'", "'sha256-inline'", "'sha256-script'"));
  EXPECT_THAT(got.at("style-src"), ElementsAre("'self'", "'unsafe-inline'", "'sha256-style'"));
}

// The bool after the policy switches hash merging. With false the header is the configured text
// verbatim; with true it differs because the global script hash is added. The chosen file and body
// do not depend on it.
TEST(ServeAsset, WithoutHashesEveryPageCarriesThePolicyAsConfigured) {
  AssetTableFixture fixture = front_end();
  fixture.add_page_hashes("/docs/index.html", {{CspHashKind::script, "'sha256-inline'"},
                                               {CspHashKind::style, "'sha256-style'"}});
  const AssetProvider provider = fixture.provider();
  for (const std::string_view path : {"/", "/docs"}) {
    SCOPED_TRACE(path);
    const AssetResponse with = serve_asset(provider, {policy, true}, path);
    const AssetResponse without = serve_asset(provider, {policy, false}, path);
    ASSERT_TRUE(without.csp.has_value());
    EXPECT_EQ(*without.csp, policy);
    EXPECT_NE(with.csp, without.csp);
    EXPECT_EQ(without.key, with.key);
    EXPECT_EQ(without.body, with.body);
  }
  EXPECT_FALSE(serve_asset(provider, {policy, false}, "/js/app.js").csp.has_value());
}

// A stored stream that fails to decode counts as absent: the stylesheet falls to the root page,
// and "/broken" moves on to its ".html" fallback.
TEST(ServeAsset, AStreamThatDoesNotDecodeFallsThrough) {
  AssetTableFixture fixture;
  fixture.add("/index.html", page_text);
  fixture.add_raw("/css/styles.css", bytes_of("not a brotli stream"));
  fixture.add_raw("/broken", bytes_of("not a brotli stream"));
  fixture.add("/broken.html", docs_text);
  const AssetProvider provider = fixture.provider();

  const AssetResponse style = serve_asset(provider, {policy}, "/css/styles.css");
  EXPECT_EQ(style.key, "/index.html");
  EXPECT_EQ(style.content_type, "text/html");
  EXPECT_EQ(style.body, bytes_of(page_text));

  const AssetResponse next = serve_asset(provider, {policy}, "/broken");
  EXPECT_EQ(next.key, "/broken.html");
  EXPECT_EQ(next.body, bytes_of(docs_text));
}

// With the root page undecodable there is no last fallback, so nothing is found, the body is empty
// and no policy is sent.
TEST(ServeAsset, WithoutAPageNothingIsFound) {
  AssetTableFixture fixture;
  fixture.add("/css/styles.css", style_text);
  fixture.add_raw("/index.html", bytes_of("broken"));
  const AssetResponse response = serve_asset(fixture.provider(), {policy}, "/missing");
  EXPECT_FALSE(response.found);
  EXPECT_TRUE(response.body.empty());
  EXPECT_FALSE(response.csp.has_value());
}

struct TypeCase {
  std::string key;
  std::string body;
  std::string type;
};

// Content wins over the extension. After skipping leading space, tab, CR, LF and form feed, a
// doctype, "<html", "<head", "<p" or "<!--" in any case makes the file HTML. This holds only at
// the very start and only when the tag name ends there with something after it. Otherwise the
// extension of the last path segment decides, in any case, and anything without a known extension
// is application/octet-stream.
TEST(AssetContentType, FromTheContentFirstThenFromTheExtension) {
  const std::vector<TypeCase> cases = {
      {"/a.txt", "<!DOCTYPE html>\n<html></html>", "text/html"},
      {"/a.png", " \t\r\n\f<!doctype HTML>", "text/html"},
      {"/a.js", "<html lang=\"en\">", "text/html"},
      {"/a", "<HEAD>", "text/html"},
      {"/a", "<p>text", "text/html"},
      {"/a", "<!-- note -->", "text/html"},
      {"/a", "<pre>", "application/octet-stream"},      // "<p" must end the tag name
      {"/a", "<htmlx>", "application/octet-stream"},
      {"/a", "<html", "application/octet-stream"},      // nothing after the name
      {"/a", "x<html>", "application/octet-stream"},
      {"/index.html", "plain text", "text/html"},
      {"/css/styles.css", "body { }", "text/css"},
      {"/js/app.js", "const a = 1 < 2;", "text/javascript"},
      {"/js/APP.JS", "x", "text/javascript"},
      {"/images/logo.png", "\x89PNG", "application/octet-stream"},
      {"/folder.css/file", "x", "application/octet-stream"},
      {"/noextension", "", "application/octet-stream"},
  };
  for (const TypeCase& c : cases) {
    const std::vector<std::uint8_t> body = bytes_of(c.body);
    EXPECT_EQ(asset_content_type(c.key, body), c.type) << c.key << " / " << c.body;
  }
}

struct PolicyCase {
  std::string name;
  std::string policy;
  std::vector<CspHash> hashes;
  std::string header;
};

// page_policy trims blanks, drops empty directives and joins what is left with "; ". Each hash
// goes to script-src or style-src by its kind, in the given order. A directive that gains hashes
// but lacks 'self' gets 'self' before them. A missing directive is appended after the existing
// ones, starting with 'self'. With no hashes only the normalizing applies, and an empty policy
// stays empty.
TEST(PagePolicy, HashesJoinTheirDirectives) {
  const CspHash script{CspHashKind::script, "'sha256-s'"};
  const CspHash script2{CspHashKind::script, "'sha256-t'"};
  const CspHash style{CspHashKind::style, "'sha256-c'"};
  const std::vector<PolicyCase> cases = {
      {"the configured policy", std::string{policy}, {script},
       "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline' 'sha256-s'; "
       "connect-src 'self'"},
      {"no hashes leaves the directives as they are", std::string{policy}, {}, std::string{policy}},
      {"blanks and empty directives drop out", "  default-src   'self' ;; script-src\t'none'  ; ", {},
       "default-src 'self'; script-src 'none'"},
      {"'self' is added when missing", "script-src 'unsafe-inline'", {script},
       "script-src 'unsafe-inline' 'self' 'sha256-s'"},
      {"a missing directive is added", "default-src 'self'", {script},
       "default-src 'self'; script-src 'self' 'sha256-s'"},
      {"style hashes go to style-src only", "style-src 'self'; script-src 'self'", {style},
       "style-src 'self' 'sha256-c'; script-src 'self'"},
      {"hashes keep their order", "script-src 'self'", {script, style, script2},
       "script-src 'self' 'sha256-s' 'sha256-t'; style-src 'self' 'sha256-c'"},
      {"an empty policy", "", {}, ""},
  };
  for (const PolicyCase& c : cases) EXPECT_EQ(page_policy(c.policy, c.hashes), c.header) << c.name;
}

}  // namespace
}  // namespace vexlora::shell
