#include "chat/poll/chartwidget.h"

#include "widgets/counttext.h"
#include "widgets/fonts.h"
#include "widgets/interfacescale.h"
#include "widgets/stylesheetpaint.h"

#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

QT_CHARTS_USE_NAMESPACE

ChartWidget::ChartWidget(QWidget* parent) : QFrame(parent), view(new QChartView)
{
    view->setRenderHint(QPainter::Antialiasing);
    setFrameStyle(0);
    setObjectName(QStringLiteral("ChartWidgetFrame"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(view);
}

void ChartWidget::labelInInterfaceDigits(QChart* chart, QBarSeries* series, QValueAxis* values)
{
    // The value axis keeps the scale and the grid; its labels, which can only
    // be Latin digits, give way to the same ticks written as the interface
    // writes counts.
    auto* labels = new QCategoryAxis;
    labels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    labels->setLabelsFont(values->labelsFont());
    labels->setGridLineVisible(false);
    labels->setLineVisible(false);
    const int ticks = qMax(2, values->tickCount());
    for (int i = 0; i < ticks; ++i) {
        const double value = values->min() + i * (values->max() - values->min()) / (ticks - 1);
        labels->append(CountText::number(qint64(value)), value);
    }
    labels->setRange(values->min(), values->max());
    values->setLabelsVisible(false);
    chart->addAxis(labels, Qt::AlignLeft);
    series->attachAxis(labels);
}

void ChartWidget::setPollResult(const PollResult& result)
{
    QBarSeries* series = new QBarSeries;
    const QMap<QString, PollResultOption> options = result.getOptions();
    // QMap keeps its keys in text order: "1", "10", "2".
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        QBarSet* set = new QBarSet(QString());
        // The charts draw labels and titles as rich text; poll texts are plain.
        set->setLabel(it.value().getText().toHtmlEscaped());
        set->append(double(qMax(0, it.value().getVoteCount())));
        series->append(set);
    }
    QChart* chart = new QChart;
    // Read across a full screen: the interface font's line of 20 px draws
    // letters of some 11 px, too small there.
    const QFont font = Fonts::getFont(scaleValue(30));
    const QFont titleFont = Fonts::getFont(scaleValue(40));
    chart->setFont(font);
    chart->addSeries(series);
    chart->setTitleFont(titleFont);
    chart->setTitle(result.getQuestion().toHtmlEscaped());
    chart->setAnimationOptions(QChart::AllAnimations);
    // A result without options has nothing to measure: no axes at all.
    if (!options.isEmpty()) {
        chart->createDefaultAxes();
        const QList<QAbstractAxis*> horizontal = chart->axes(Qt::Horizontal);
        for (QAbstractAxis* axis : horizontal)
            axis->setLabelsVisible(false);
        const QList<QAbstractAxis*> vertical = chart->axes(Qt::Vertical);
        for (QAbstractAxis* axis : vertical) {
            QValueAxis* values = qobject_cast<QValueAxis*>(axis);
            if (!values)
                continue;
            values->setLabelsFont(font);
            values->setLabelsVisible(true);
            values->setLabelFormat(QStringLiteral("%d"));
            // No votes yet: still a scale from 0 to 1, not a single tick.
            if (values->max() < 1.0)
                values->setRange(0.0, 1.0);
            if (values->max() <= kTickPerVoteLimit)
                values->setTickCount(int(values->max() + 1.0));
            labelInInterfaceDigits(chart, series, values);
        }
    }
    chart->legend()->setFont(font);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

void ChartWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    StyleSheetPaint::antialiased(this);
}
