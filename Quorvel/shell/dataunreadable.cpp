#include "shell/dataunreadable.h"

#include "widgets/flatbutton.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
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

// A path or a system's words read left to right in any language.
QLabel* leftToRight(QLabel* label)
{
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

FlatButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* made = new FlatButton(text, parent);
    made->setObjectName(QLatin1String(name));
    made->setAccessibleName(text);
    made->setTextAlignment(Qt::AlignCenter);
    made->setContentsMargins(16, 6, 16, 6);
    made->setFont(Fonts::getFont(baseFontSize));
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
    : QWidget(parent), title(plainLabel(this, baseFontSize + 8)),
      explanation(plainLabel(this, baseFontSize)),
      folder(leftToRight(plainLabel(this, baseFontSize))),
      reasonCaption(plainLabel(this, baseFontSize)), reason(plainLabel(this, baseFontSize)),
      detail(leftToRight(plainLabel(this, baseFontSize - 2))),
      copyCaption(plainLabel(this, baseFontSize)),
      copy(leftToRight(plainLabel(this, baseFontSize))),
      retry(button(tr("_DataUnreadableRetry"), "DataUnreadableRetryButton", this)),
      signInAgain(button(tr("_SettingsLostSignInAgain"), "SettingsLostSignInAgainButton", this)),
      quit(button(tr("_DataUnreadableQuit"), "DataUnreadableQuitButton", this))
{
    setObjectName(QStringLiteral("DataUnreadable"));
    setWindowTitle(tr("_DataUnreadableTitle"));
    setMinimumWidth(620);
    title->setText(tr("_DataUnreadableTitle"));
    explanation->setText(tr("_DataUnreadableExplanation"));
    reasonCaption->setText(tr("_DataUnreadableReason"));
    copyCaption->setText(tr("_SettingsLostCopyFolder"));
    detail->setAccessibleName(tr("_DataUnreadableDetail"));
    copyCaption->hide();
    copy->hide();
    signInAgain->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(explanation);
    auto* folderCaption = plainLabel(this, baseFontSize);
    folderCaption->setText(tr("_DataUnreadableFolder"));
    layout->addWidget(folderCaption);
    layout->addWidget(folder);
    layout->addWidget(reasonCaption);
    layout->addWidget(reason);
    layout->addWidget(detail);
    layout->addWidget(copyCaption);
    layout->addWidget(copy);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(signInAgain);
    buttons->addWidget(retry);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    connect(retry, &FlatButton::onClick, this, &DataUnreadable::retryRequested);
    connect(signInAgain, &FlatButton::onClick, this, &DataUnreadable::signInAgainRequested);
    connect(quit, &FlatButton::onClick, this, &DataUnreadable::quitRequested);
}

QString DataUnreadable::reasonInWords(const QString& why)
{
    const auto has = [&why](const char* words) {
        return why.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    if (why.isEmpty())
        return tr("_DataUnreadableNoReason");
    if (has("No space left") || has("Disk quota"))
        return tr("_DataReasonDiskFull");
    if (has("Permission denied") || has("Read-only file system") || has("Operation not permitted"))
        return tr("_DataReasonNoPermission");
    if (has("/LOCK") || has("lock hold") || has("lock held") ||
        has("Resource temporarily unavailable"))
        return tr("_DataReasonHeld");
    if (has("Too many open files"))
        return tr("_DataReasonTooManyFiles");
    if (has("Corruption") || has("damaged") || has("checksum") || has("decrypt"))
        return tr("_DataReasonDamaged");
    if (has("IO error") || has("Input/output"))
        return tr("_DataReasonDiskError");
    return tr("_DataReasonOther");
}

void DataUnreadable::setProblem(const QString& dataFolder, const QString& why)
{
    lost = false;
    setWindowTitle(tr("_DataUnreadableTitle"));
    title->setText(tr("_DataUnreadableTitle"));
    explanation->setText(tr("_DataUnreadableExplanation"));
    folder->setText(breakable(dataFolder));
    reason->setText(reasonInWords(why));
    detail->setText(why);
    for (QWidget* shown : {static_cast<QWidget*>(reasonCaption), static_cast<QWidget*>(reason),
                           static_cast<QWidget*>(retry)})
        shown->show();
    detail->setVisible(!why.isEmpty());
    for (QWidget* hidden : {static_cast<QWidget*>(copyCaption), static_cast<QWidget*>(copy),
                            static_cast<QWidget*>(signInAgain)})
        hidden->hide();
    adjustSize();
}

void DataUnreadable::setSettingsLost(const QString& dataFolder, const QString& damagedCopy)
{
    lost = true;
    setWindowTitle(tr("_SettingsLostTitle"));
    title->setText(tr("_SettingsLostTitle"));
    explanation->setText(tr("_SettingsLostExplanation"));
    folder->setText(breakable(dataFolder));
    copy->setText(damagedCopy.isEmpty() ? tr("_SettingsLostNoCopy") : breakable(damagedCopy));
    for (QWidget* hidden : {static_cast<QWidget*>(reasonCaption), static_cast<QWidget*>(reason),
                            static_cast<QWidget*>(detail), static_cast<QWidget*>(retry)})
        hidden->hide();
    for (QWidget* shown : {static_cast<QWidget*>(copyCaption), static_cast<QWidget*>(copy),
                           static_cast<QWidget*>(signInAgain)})
        shown->show();
    adjustSize();
}

void DataUnreadable::paintEvent(QPaintEvent*)
{
    StyleSheetPaint::plain(this);
}
