/*
 * Builds the link sender's chat lines. LinkLine wraps the address and title in an anchor tag, and
 * DecoratedLinkLine puts a fixed prefix before that line.
 */
#include "link/link_texts.h"

namespace stormcrest::link {

std::string LinkLine(std::string_view address, std::string_view title) {
  return std::string("< a href= \"http://") + std::string(address) + ">" + std::string(title) +
         "</a>";
}

std::string DecoratedLinkLine(std::string_view address, std::string_view title) {
  return "¯¨˜  '*·~-.¸·²°" + LinkLine(address, title);
}

}  // namespace stormcrest::link
