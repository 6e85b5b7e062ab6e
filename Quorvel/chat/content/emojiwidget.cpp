#include "chat/content/emojiwidget.h"

#include "chat/content/emojibuttonspanel.h"
#include "foundation/simpleqtlogger.h"
#include "widgets/emojigrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

EmojiWidget* EmojiWidget::instance = nullptr;

namespace {
const char* const kStoreName = "emojiDataBase";
const char* const kRecentKey = "recentEmojis";
} // namespace

EmojiWidget* EmojiWidget::getInstance()
{
    if (!instance)
        instance = new EmojiWidget();
    return instance;
}

void EmojiWidget::deleteInstance()
{
    L_DEBUG(QStringLiteral("EmojiWidget::deleteInstance() |"));
    delete instance;
    instance = nullptr;
}

bool EmojiWidget::exists()
{
    return instance != nullptr;
}

bool EmojiWidget::isEmojiPath(const QString& path)
{
    static const QRegularExpression form(
        QStringLiteral("^:/emojis/png/[0-9a-f]{4,5}(-[0-9a-f]{4,5})*\\.png$"));
    return form.match(path).hasMatch();
}

QString EmojiWidget::imageTag(const QString& path)
{
    return QStringLiteral("<img src=\"") + path + QStringLiteral("\" />");
}

EmojiWidget::EmojiWidget()
    : QFrame(nullptr), outer(new QVBoxLayout), scroll(new QScrollArea(this)), content(new QWidget),
      pagesLayout(new QVBoxLayout)
{
    store.setDBName(QString::fromLatin1(kStoreName));
    QString stored;
    if (store.get(QString::fromLatin1(kRecentKey), &stored))
        for (const QString& path : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (isEmojiPath(path) && !recent.contains(path))
                recent << path;
    while (recent.size() > kRecentLimit)
        recent.removeLast();

    setStyleSheet(QStringLiteral("QFrame{border-radius: 5px; background-color: white;}"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAccessibleName(tr("_EmojiPicker"));

    scroll->setMinimumSize(100, 100);
    // Tab goes onto the emoji themselves, not onto the pages around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    content->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    pagesLayout->setSpacing(0);
    pagesLayout->setContentsMargins(EmojiGrid::pageMargin, EmojiGrid::pageMargin,
                                    EmojiGrid::pageMargin, EmojiGrid::pageMargin);
    // Leading: rows start at the right in a right-to-left interface.
    pagesLayout->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    content->setLayout(pagesLayout);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll);
    setLayout(outer);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &EmojiWidget::fillShownPages);

    refreshRecentPage();
    setupEmojis();
}

EmojiWidget::~EmojiWidget() = default;

void EmojiWidget::refreshRecentPage()
{
    if (!recentPanel) {
        recentPanel = new EmojiButtonsPanel(content);
        pagesLayout->addWidget(recentPanel, 1);
        recentPanel->setTitle(QStringLiteral("recent"));
        connect(recentPanel, &EmojiButtonsPanel::emojiClicked, this, &EmojiWidget::emojiClicked);
    }
    if (recent.isEmpty()) {
        recentPanel->hide();
        return;
    }
    recentPanel->setEmojis(recent);
    recentPanel->show();
}

void EmojiWidget::setupEmojis()
{
    const QStringList names =
        EmojiButtonsPanel::readList(QStringLiteral(":/emojis/categories/categories.txt"));
    for (const QString& name : names) {
        EmojiButtonsPanel* page = new EmojiButtonsPanel(content);
        page->setCategory(name);
        pagesLayout->addWidget(page, 0);
        connect(page, &EmojiButtonsPanel::emojiClicked, this, &EmojiWidget::emojiClicked);
        pages << page;
    }
    // The pages and the margins on both sides of them: as wide as the view,
    // so a page never runs under the view's edge at either end.
    content->setFixedWidth(EmojiGrid::pageWidth + 2 * EmojiGrid::pageMargin);
    resolveSize();
    L_DEBUG(QStringLiteral("EmojiWidget::setupEmojis() | ") + names.join(QLatin1Char(',')));
}

void EmojiWidget::resolveSize()
{
    scroll->setFixedSize(EmojiGrid::pageWidth + 2 * EmojiGrid::pageMargin, EmojiGrid::panelHeight);
    L_DEBUG(QStringLiteral("EmojiWidget::resolveSize() | %1 %2 %3")
                .arg(EmojiGrid::pageWidth)
                .arg(content->width())
                .arg(EmojiGrid::pageMargin));
}

void EmojiWidget::resolvePosition(QWidget* emojiBtn)
{
    if (!emojiBtn)
        return;
    const QPoint global = emojiBtn->mapToGlobal(QPoint(0, 0));
    move(global.x() + 10, global.y() - EmojiGrid::panelHeight - 10);
    L_DEBUG(QStringLiteral("EmojiWidget::resolvePosition | %1,%2 %3,%4")
                .arg(emojiBtn->x())
                .arg(emojiBtn->y())
                .arg(global.x())
                .arg(global.y()));
}

void EmojiWidget::open(QWidget* chatWindow, QWidget* emojiBtn)
{
    // The click on the picker's own button that has just closed it.
    if (emojiBtn && closedAt == emojiBtn) {
        closedAt = nullptr;
        return;
    }
    closedAt = nullptr;
    opener = emojiBtn;
    refreshRecentPage();
    resolvePosition(emojiBtn);
    adjustSize();
    setFixedSize(sizeHint());
    window = chatWindow;
    show();
    raise();
    activateWindow();
    qApp->installEventFilter(this);
    fillShownPages();
}

bool EmojiWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible() || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        widget->window() != this) {
        // A press elsewhere closes the picker and goes on where it was aimed.
        closedAt = (opener && (widget == opener || opener->isAncestorOf(widget))) ? opener.data()
                                                                                  : nullptr;
        close();
    } else if (type == QEvent::WindowDeactivate && widget == this &&
               !QApplication::activeWindow()) {
        close();
    }
    return false;
}

void EmojiWidget::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    // The keyboard goes back to the window the picker was opened from, as
    // it does when a popup closes.
    const bool hadKeyboard = isActiveWindow() || !QApplication::activeWindow();
    QFrame::hideEvent(event);
    if (hadKeyboard && opener && opener->window()->isVisible())
        opener->window()->activateWindow();
}

void EmojiWidget::fillShownPages()
{
    pagesLayout->activate();
    const int top = scroll->verticalScrollBar()->value();
    const int bottom = top + scroll->viewport()->height();
    for (EmojiButtonsPanel* page : qAsConst(pages)) {
        if (!page->isFilled() && page->y() < bottom && page->y() + page->height() > top)
            page->fill();
    }
}

void EmojiWidget::emojiClicked(const QString& emojiFile)
{
    if (!isEmojiPath(emojiFile))
        return;
    recent.removeAll(emojiFile);
    recent.prepend(emojiFile);
    while (recent.size() > kRecentLimit)
        recent.removeLast();
    store.put(QString::fromLatin1(kRecentKey), recent.join(QLatin1Char(',')));
    emit addTag(imageTag(emojiFile));
}

void EmojiWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the picker; every other key goes on to the message field.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    emit keyPressed(event);
}

void EmojiWidget::closeEvent(QCloseEvent* event)
{
    window = nullptr;
    QFrame::closeEvent(event);
}
