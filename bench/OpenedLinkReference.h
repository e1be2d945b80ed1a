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

// `text` parsed as a URI reference, a URI or a relative reference; most texts here are URIs,
// so the one is tried before the other instead of both at once.
inline boost::system::result<boost::urls::url_view> parseURIReference(std::string_view text) {
  auto uri = boost::urls::parse_uri(text);
  if (uri) return uri;
  return boost::urls::parse_relative_ref(text);
}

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

// One object opens many links, one after the other, on one thread. The event's data is one
// object kept from one link to the next, as the app keeps it; the deep link is decoded
// straight into it.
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
      std::string& deepLink = data_.front().get_ref<std::string&>();
      boost::urls::encoding_opts plain;  // '+' stays '+'
      param.value.decode(plain, boost::urls::string_token::assign_to(deepLink));
      if (deepLink.empty() || !parseURIReference(deepLink)) return false;
      printed.append("DynamicLinksPlugin.handleLink() - url: ").append(deepLink).push_back('\n');
      webLog.append(R"({"event":{"plugin":"DynamicLinksPlugin","event":"deepLinkOpen","data":{"url":)");
      appendJSONText(webLog, deepLink);
      webLog.append("}}}\n");
      benchmark::DoNotOptimize(data_);
      return true;
    }
    return false;
  }

 private:
  std::string scheme_;
  nlohmann::json data_ = nlohmann::json::object({{"url", ""}});
};

}  // namespace bench
