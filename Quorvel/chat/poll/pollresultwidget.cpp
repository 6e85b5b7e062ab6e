#include "chat/poll/pollresultwidget.h"

#include "chat/poll/chartwidget.h"

PollResultWidget::PollResultWidget()
    : TransparentFullScreenWidget(nullptr), chartWidget(new ChartWidget(nullptr))
{
    setAccessibleName(tr("_PollResults"));
}

void PollResultWidget::setResult(const PollResult& result)
{
    // Most of the screen it dims, whatever its size.
    chartWidget->resize(width() * 3 / 4, height() * 3 / 4);
    chartWidget->setPollResult(result);
    chartWidget->setAccessibleName(result.getQuestion());
    showOver(chartWidget);
}
