#ifndef ELIDEDLABEL_H
#define ELIDEDLABEL_H

#include <QLabel>

// A one-line plain-text label showing as much of its text as fits, ending in
// an ellipsis, the whole text in its tooltip while cut; it follows its width
// without a new setText.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString fullText() const { return full; }
    // The width the text is drawn in (the contents rectangle).
    int textWidth() const;
    // The label's width that shows the whole text.
    int wholeWidth() const;
    // A layout offers the whole text's width, and may give less: the rest
    // then ends in "…".
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString elided() const;
    void showElided();

    QString full;
};

#endif // ELIDEDLABEL_H
