#include "shell/dataunreadable.h"

#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/stylesheetpaint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(QWidget* parent, int fontSize)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::getFont(fontSize));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

FlatButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* made = new FlatButton(text, parent);
    made->setObjectName(QLatin1String(name));
    made->setAccessibleName(text);
    made->setTextAlignment(Qt::AlignCenter);
    made->setContentsMargins(16, 6, 16, 6);
    made->setFont(Fonts::getFont(16));
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
}

// A path has no spaces to wrap at: it may break after each separator.
QString breakable(const QString& path)
{
    QString text = path;
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

} // namespace

DataUnreadable::DataUnreadable(QWidget* parent)
    : QWidget(parent), title(plainLabel(this, 20)), explanation(plainLabel(this, 14)),
      folder(plainLabel(this, 13)), reason(plainLabel(this, 13)),
      retry(button(tr("_DataUnreadableRetry"), "DataUnreadableRetryButton", this)),
      quit(button(tr("_DataUnreadableQuit"), "DataUnreadableQuitButton", this))
{
    setObjectName(QStringLiteral("DataUnreadable"));
    setWindowTitle(tr("_DataUnreadableTitle"));
    setMinimumWidth(560);
    title->setText(tr("_DataUnreadableTitle"));
    explanation->setText(tr("_DataUnreadableExplanation"));
    // A path and a system's reason read left to right in any language.
    folder->setLayoutDirection(Qt::LeftToRight);
    folder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    reason->setLayoutDirection(Qt::LeftToRight);
    reason->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(explanation);
    auto* folderCaption = plainLabel(this, 13);
    folderCaption->setText(tr("_DataUnreadableFolder"));
    layout->addWidget(folderCaption);
    layout->addWidget(folder);
    auto* reasonCaption = plainLabel(this, 13);
    reasonCaption->setText(tr("_DataUnreadableReason"));
    layout->addWidget(reasonCaption);
    layout->addWidget(reason);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(retry);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    connect(retry, &FlatButton::onClick, this, &DataUnreadable::retryRequested);
    connect(quit, &FlatButton::onClick, this, &DataUnreadable::quitRequested);
}

void DataUnreadable::setProblem(const QString& dataFolder, const QString& why)
{
    folder->setText(breakable(dataFolder));
    reason->setText(why.isEmpty() ? tr("_DataUnreadableNoReason") : why);
    adjustSize();
}

void DataUnreadable::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}
