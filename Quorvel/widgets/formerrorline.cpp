#include "widgets/formerrorline.h"

#include "widgets/announcer.h"
#include <QLabel>

void FormErrorLine::setUp(QLabel* line)
{
    line->setObjectName(QStringLiteral("ErrorMess"));
    line->setTextFormat(Qt::PlainText);
    // One line of room even while the text is still empty.
    line->setMinimumHeight(line->fontMetrics().height());
    QSizePolicy policy = line->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    line->setSizePolicy(policy);
    // A refusal is heard as it shows.
    Announcer::markAlert(line);
    line->hide();
}
