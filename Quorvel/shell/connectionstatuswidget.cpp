#include "shell/connectionstatuswidget.h"

#include "foundation/simpleqtlogger.h"
#include "widgets/announcer.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/lastseenbook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {
// Guarded: the strip lives in its window and goes with it.
QPointer<ConnectionStatusWidget> instance;
} // namespace

ConnectionStatusWidget* ConnectionStatusWidget::getInstance()
{
    if (!instance)
        instance = new ConnectionStatusWidget;
    return instance;
}

void ConnectionStatusWidget::deleteInstance()
{
    delete instance.data();
    instance = nullptr;
    L_DEBUG(QStringLiteral("ConnectionStatusWidget::deleteInstance() | "));
}

ConnectionStatusWidget::ConnectionStatusWidget() : label(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setObjectName(QStringLiteral("ConnectionStatusWidgetLabel"));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    label->setFixedSize(scaleSize(QSize(120, 20)));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::getFont(baseFontSize));
    layout->addWidget(label);
    // A screen reader hears the connection lost and coming back.
    Announcer::markAlert(this);
    hide();
}

void ConnectionStatusWidget::xmppStateChanged(ConnectionState state)
{
    L_DEBUG(QStringLiteral("ConnectionStatusWidget::xmppStateChanged | ") + QString::number(state));
    // «Online» holds only while the program is connected.
    LastSeenBook::getInstance()->setConnected(state == Connected);
    switch (state) {
    case Loading:
    case Disconnected:
    case Connecting:
    case Retrying: {
        static const char* const keys[] = {QT_TR_NOOP("_loading"), QT_TR_NOOP("_disconnected"),
                                           QT_TR_NOOP("_connecting"), nullptr,
                                           QT_TR_NOOP("_tryingAgain")};
        // The words first: showing tells them to a screen reader, and a
        // change while shown is told again.
        label->setText(tr(keys[state]));
        if (isVisible())
            Announcer::tell(this);
        show();
        raise();
        adjustPosition();
        if (state == Disconnected)
            emit disconnected();
        break;
    }
    case Connected:
        label->setText(tr("_connected"));
        hide();
        emit connected();
        break;
    }
}

void ConnectionStatusWidget::adjustPosition()
{
    if (QWidget* parent = parentWidget()) {
        adjustSize();
        move((parent->width() - width()) / 2, (parent->height() - height()) / 2);
    }
}

void ConnectionStatusWidget::showLoading()
{
    xmppStateChanged(Loading);
}

QString ConnectionStatusWidget::text() const
{
    return label->text();
}
