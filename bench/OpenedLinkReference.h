// The fair references' handling of an opened custom-scheme dynamic link: what the app must do
// for one, written straight, with the road's libraries and none of its layers. The road and
// host benchmarks both measure their roads against it.
#pragma once

#include <benchmark/benchmark.h>

#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/grammar/string_token.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace bench {

// Appends `text` as a JSON string, as the web log writes text: as it is when nothing in it
// needs escaping, through the JSON library otherwise.
inline void appendJSONText(std::string& out, std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
      out.append(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      return;
    }
  }
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

// One object opens many links, one after the other, on one thread; it keeps the decoded deep
// link's buffer from one to the next.
class OpenedLinkReference {
 public:
  // `scheme`: the bundle's custom URL scheme.
  explicit OpenedLinkReference(std::string scheme) : scheme_(std::move(scheme)) {}

  // For a dynamic link that carries a deep link, appends the handleLink line to `printed` and
  // the "deepLinkOpen" event's web-log line to `webLog`, each with its newline, and answers
  // true. Anything else appends nothing and answers false.
  bool open(const boost::urls::url_view& url, std::string& printed, std::string& webLog) {
    if (!boost::urls::grammar::ci_is_equal(url.scheme(), scheme_) || !url.has_authority() ||
        url.encoded_host() != "google") {
      return false;
    }
    std::string_view path = url.encoded_path();
    if ((path != "/link" && path != "/link/") || !url.has_query() || url.encoded_query().empty()) return false;
    for (const auto& param : url.encoded_params()) {
      if (!param.has_value || param.key != "deep_link_id") continue;
      boost::urls::encoding_opts plain;  // '+' stays '+'
      param.value.decode(plain, boost::urls::string_token::assign_to(deepLink_));
      if (deepLink_.empty() || !boost::urls::parse_uri_reference(deepLink_)) return false;
      printed.append("DynamicLinksPlugin.handleLink() - url: ").append(deepLink_).push_back('\n');
      nlohmann::json data(nlohmann::json::value_t::object);
      data.emplace("url", deepLink_);
      webLog.append(R"({"event":{"plugin":"DynamicLinksPlugin","event":"deepLinkOpen","data":{"url":)");
      appendJSONText(webLog, data.front().get_ref<const std::string&>());
      webLog.append("}}}\n");
      benchmark::DoNotOptimize(data);
      return true;
    }
    return false;
  }

 private:
  std::string scheme_;
  std::string deepLink_;
};

}  // namespace bench
