#include "platform/services/NativeShare.h"

#include "platform/core/Log.h"

namespace platform {

void LoggedShare::Share(const ShareRequest& request) {
  // One line whatever the text holds: a line break in it would split the entry.
  std::string text = request.text;
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  Log::Info("share: text=\"" + text + "\" link=" + request.link.value_or("none") +
            " image=" + request.imagePath.value_or("none"));
  last_ = request;
  ++count_;
}

}  // namespace platform
