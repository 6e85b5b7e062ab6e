#ifndef TEXTFIT_H
#define TEXTFIT_H

#include <QString>

class QFont;
class QPaintDevice;

// One line of a name, an id or a notice in a room of fixed width, the same
// on every screen: whole while it fits, else its start and "…"; drawn in
// its own direction, so that a left-to-right name in a right-to-left list
// keeps its ellipsis at its end.
namespace TextFit {

// The text as it shows in `width` pixels of `font` drawn on `device` (the
// widget or picture it is painted on: its resolution sizes the letters; none
// is the program's default). A text just as wide as its room shows whole
// (the font's elision would cut it for rounding).
QString line(const QString& text, const QFont& font, int width,
             const QPaintDevice* device = nullptr);
// The drawing flag that lays a text out in its own direction, as a plain
// label draws it, whatever the direction of the widget around it.
int directionFlag(const QString& text);

} // namespace TextFit

#endif // TEXTFIT_H
