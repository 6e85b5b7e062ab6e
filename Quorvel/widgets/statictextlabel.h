#ifndef STATICTEXTLABEL_H
#define STATICTEXTLABEL_H

#include <QLabel>
#include <QStaticText>

// A label of one short line of plain text (a clock time, a count) that keeps
// the text shaped between paints: a plain label shapes its text again at
// every paint, and a page of bubbles repaints dozens of them each frame.
// Anything else a label shows (rich text, a picture, several lines, a
// word-wrapped text) is painted as by a plain label. It has no frame or
// border of its own.
class StaticTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StaticTextLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStaticText shaped;
    QString shapedText;
    QFont shapedFont;
};

#endif // STATICTEXTLABEL_H
