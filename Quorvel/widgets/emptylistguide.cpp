#include "widgets/emptylistguide.h"

#include "widgets/customscrollarea.h"
#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/rowkeys.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

EmptyListGuide::EmptyListGuide(const QString& notice, CustomScrollArea* area)
    : QWidget(area->viewport()), area(area), line(new QLabel(notice, this)),
      column(new QVBoxLayout(this))
{
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(Fonts::getFont(baseFontSize));
    column->addWidget(line);
    setAttribute(Qt::WA_TranslucentBackground);
    // Its buttons are Tab stops of their own, not controls of a row.
    RowKeys::setApart(this);
    area->viewport()->installEventFilter(this);
}

void EmptyListGuide::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Tab goes from the list to its buttons, wherever the window has put
    // the list in its order since they were made.
    QWidget* previous = area;
    for (FlatButton* button : qAsConst(ways)) {
        if (button->window() != previous->window())
            break;
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

bool EmptyListGuide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area->viewport() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

FlatButton* EmptyListGuide::addButton(const QString& text, const QString& objectName)
{
    auto* button = new FlatButton(text, this);
    button->setObjectName(objectName);
    button->setFont(Fonts::getFont(baseFontSize));
    button->setAlignment(Qt::AlignCenter);
    button->setMinimumHeight(scaleValue(32));
    column->addWidget(button);
    ways << button;
    place();
    return button;
}

void EmptyListGuide::setShown(bool shown)
{
    setVisible(shown);
    place();
}

void EmptyListGuide::place()
{
    const int width = area->viewport()->width();
    const int across = qMin(width - 20, scaleValue(260));
    // A wrapped line takes the height its width needs: nothing is cut.
    const QSize size(across, hasHeightForWidth() ? qMax(heightForWidth(across), sizeHint().height())
                                                 : sizeHint().height());
    setGeometry((width - size.width()) / 2, scaleValue(40), size.width(), size.height());
    raise();
}
