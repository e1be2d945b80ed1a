// Names of the notifications the bridge runtime posts on the default notification center for
// links that reach the app. The object of both is a dictionary whose "url" holds the URL.
#pragma once

namespace bridge {

inline constexpr const char* BridgeOpenURLNotification = "BridgeOpenURLNotification";
inline constexpr const char* BridgeOpenUniversalLinkNotification = "BridgeOpenUniversalLinkNotification";

}  // namespace bridge
