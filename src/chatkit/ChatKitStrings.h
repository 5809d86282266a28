#pragma once

#include <QString>

namespace chatkit {

// The component's own string table: the texts it shows itself and the menu
// titles the program looks up ("copy", "transpond"). Unknown keys answer the
// empty string.
QString localizedString(const QString& key);

namespace strings {
inline constexpr char kCopy[] = "copy";
inline constexpr char kTranspond[] = "transpond";
inline constexpr char kDelete[] = "delete";
inline constexpr char kSend[] = "send";
inline constexpr char kCamera[] = "camera";
inline constexpr char kPhotos[] = "photos";
inline constexpr char kLoading[] = "loading";
inline constexpr char kSendFailed[] = "sendFailed";
inline constexpr char kLoadFailed[] = "loadFailed";
inline constexpr char kImagePreview[] = "imagePreview";
inline constexpr char kLocationPreview[] = "locationPreview";
inline constexpr char kUnsupported[] = "unsupported";
inline constexpr char kDone[] = "done";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kKickedTitle[] = "kickedTitle";
inline constexpr char kKickedMessage[] = "kickedMessage";
inline constexpr char kReconnect[] = "reconnect";
inline constexpr char kHoldToTalk[] = "holdToTalk";
inline constexpr char kNotConfigured[] = "notConfigured";
}  // namespace strings

}  // namespace chatkit
