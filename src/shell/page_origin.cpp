/*
 * Builds and checks URLs against the application's fixed origin with plain prefix and character
 * tests, without parsing the URL.
 */
#include "shell/page_origin.hpp"

namespace vexlora::shell {

std::string app_page_url(std::string_view page) {
  std::string url{app_origin};
  url += '/';
  url += page;
  return url;
}

bool is_app_url(std::string_view url) {
  if (!url.starts_with(app_origin)) return false;
  url.remove_prefix(app_origin.size());
  return url.empty() || url.front() == '/' || url.front() == '?' || url.front() == '#';
}

std::string_view url_origin(std::string_view url) {
  auto authority = url.find("://");
  if (authority == std::string_view::npos) return url;
  auto end = url.find_first_of("/?#", authority + 3);
  return end == std::string_view::npos ? url : url.substr(0, end);
}

}  // namespace vexlora::shell
