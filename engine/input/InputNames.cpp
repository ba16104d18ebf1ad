#include "engine/input/InputNames.h"

#include <algorithm>
#include <iterator>

namespace engine {

namespace {

// Every key name of more than one character the keyboard gives (the names of
// the window's keys, split at their joined words and lower-cased), in byte order.
constexpr std::string_view kNamedKeys[] = {
    "ac back", "ac bookmarks", "ac forward", "ac home", "ac refresh", "ac search", "ac stop", "again",
    "alt erase", "app1", "app2", "application", "audio fast forward", "audio mute", "audio next",
    "audio play", "audio prev", "audio rewind", "audio stop", "backspace", "brightness down", "brightness up",
    "calculator", "call", "cancel", "caps lock", "clear", "clear / again", "computer", "copy", "cr sel",
    "currency sub unit", "currency unit", "cut", "decimal separator", "delete", "display switch", "down",
    "eject", "end", "end call", "escape", "ex sel", "execute", "f1", "f10", "f11", "f12", "f13", "f14", "f15",
    "f16", "f17", "f18", "f19", "f2", "f20", "f21", "f22", "f23", "f24", "f3", "f4", "f5", "f6", "f7", "f8",
    "f9", "find", "help", "home", "insert", "kbdillum down", "kbdillum toggle", "kbdillum up", "keypad !",
    "keypad #", "keypad %", "keypad &", "keypad &&", "keypad (", "keypad )", "keypad *", "keypad +",
    "keypad +/-", "keypad ,", "keypad -", "keypad .", "keypad /", "keypad 0", "keypad 00", "keypad 000",
    "keypad 1", "keypad 2", "keypad 3", "keypad 4", "keypad 5", "keypad 6", "keypad 7", "keypad 8",
    "keypad 9", "keypad :", "keypad <", "keypad =", "keypad = (as400)", "keypad >", "keypad @", "keypad ^",
    "keypad a", "keypad b", "keypad backspace", "keypad binary", "keypad c", "keypad clear",
    "keypad clear entry", "keypad d", "keypad decimal", "keypad e", "keypad f", "keypad hexadecimal",
    "keypad mem add", "keypad mem clear", "keypad mem divide", "keypad mem multiply", "keypad mem recall",
    "keypad mem store", "keypad mem subtract", "keypad octal", "keypad space", "keypad tab", "keypad xor",
    "keypad {", "keypad |", "keypad ||", "keypad }", "left", "left alt", "left ctrl", "left gui",
    "left shift", "mail", "media select", "menu", "mode switch", "mute", "numlock", "oper", "out",
    "page down", "page up", "paste", "pause", "power", "print screen", "prior", "return", "right",
    "right alt", "right ctrl", "right gui", "right shift", "scroll lock", "select", "separator", "sleep",
    "soft left", "soft right", "space", "stop", "sys req", "tab", "thousands separator", "undo", "up",
    "volume down", "volume up", "www",
};

// One UTF-8 character that is not a control character or a space.
bool oneCharacter(std::string_view s) {
  if (s.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  // The keyboard names its letters in lower case.
  if (c < 0x80) return s.size() == 1 && c > 0x20 && c != 0x7f && !(c >= 'A' && c <= 'Z');
  const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || s.size() != n) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; });
}

}  // namespace

bool isKeyName(std::string_view name) {
  static_assert(std::is_sorted(std::begin(kNamedKeys), std::end(kNamedKeys)));
  return oneCharacter(name) || std::binary_search(std::begin(kNamedKeys), std::end(kNamedKeys), name);
}

bool isAxisName(std::string_view name) { return name == "Horizontal" || name == "Vertical"; }

bool isButtonName(std::string_view name) { return name == "Jump"; }

}  // namespace engine
