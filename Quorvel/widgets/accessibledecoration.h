#ifndef ACCESSIBLEDECORATION_H
#define ACCESSIBLEDECORATION_H

class QLabel;
class QString;
class QWidget;

// Pictures that only decorate (a background, the picture of a check box
// beside its own state) are no images to a screen reader: marked ones read as
// plain fillers, which readers pass over, instead of nameless images.
class AccessibleDecoration
{
public:
    // Marks the widget before a screen reader first asks for it.
    static void mark(QWidget* widget);
    static bool isMarked(const QWidget* widget);
    // A picture of side x side pixels beside a field or title that says the
    // same in words: no stop for the keyboard, nothing read twice.
    static QLabel* picture(const QString& path, int side, QWidget* parent);
};

#endif // ACCESSIBLEDECORATION_H
