/*
 * Builds the units of the textbook table, numbers them and looks characters up by position.
 */
#include "maps/menu.h"

namespace maps {

MenuItem Menu::Unit(const char16_t* name, const char16_t* data) {
  std::vector<char16_t> chars;
  for (const char16_t* c = data; *c != 0; ++c) chars.push_back(*c);
  return MenuItem(QString::fromUtf16(name), std::move(chars));
}

// The sum runs on from volume 1 into volume 2, so both lists must be complete before this is
// called.
void Menu::Number(Table& t) {
  int sum = 0;
  for (QList<MenuItem>* volume : {&t.volume1, &t.volume2}) {
    for (MenuItem& item : *volume) {
      sum += int(item.data_.size());
      item.endPosition_ = sum;
    }
  }
}

char16_t Menu::At(int position) {
  for (const QList<MenuItem>* volume : {&Volume1(), &Volume2()}) {
    for (const MenuItem& item : *volume) {
      // Half-open range: the first unit has 7 characters, so position 7 fails it and gives index 0
      // of the second.
      if (position >= item.FirstPosition() && position < item.EndPosition())
        return item.Data()[size_t(position - item.FirstPosition())];
    }
  }
  return kMark;
}

}  // namespace maps
