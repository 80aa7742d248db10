#pragma once
// The application's own origin: the custom scheme with a host, so that 'self' in the page's policy matches
// and the page is a secure context.

#include <string>
#include <string_view>

namespace vexlora::shell {

inline constexpr std::string_view app_scheme = "vexlora";
inline constexpr std::string_view app_origin = "vexlora://localhost";

// "vexlora://localhost/" followed by the window's start page ("index.html").
std::string app_page_url(std::string_view page);

// True for a URL on the application's own origin: exactly "vexlora://localhost" followed by "/", "?", "#"
// or nothing. "vexlora://localhost.example/" and "vexlora://localhost:1/" are other origins.
bool is_app_url(std::string_view url);

// "scheme://host[:port]" of an absolute URL; the whole text when it has no "//" authority.
std::string_view url_origin(std::string_view url);

}  // namespace vexlora::shell
