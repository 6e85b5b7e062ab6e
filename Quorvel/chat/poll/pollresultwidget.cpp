#include "chat/poll/pollresultwidget.h"

#include "chat/poll/chartwidget.h"

PollResultWidget::PollResultWidget()
    : TransparentFullScreenWidget(nullptr), chartWidget(new ChartWidget(nullptr))
{
    setAccessibleName(tr("_PollResults"));
}

void PollResultWidget::setResult(const PollResult& result)
{
    chartWidget->setPollResult(result);
    chartWidget->setAccessibleName(result.getQuestion());
    showOver(chartWidget);
}
