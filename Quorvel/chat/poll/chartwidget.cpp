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

int ChartWidget::roundStep(int largest, int most)
{
    int step = 1;
    for (int base = 1; (largest + step - 1) / step > most; base *= 10) {
        for (int multiple : {1, 2, 5}) {
            step = base * multiple;
            if ((largest + step - 1) / step <= most)
                break;
        }
    }
    return step;
}

void ChartWidget::labelInInterfaceDigits(QChart* chart, QBarSeries* series)
{
    // The value axis keeps the scale and the grid; its labels, which can only
    // be Latin digits, give way to the same ticks written as the interface
    // writes counts.
    numbers = new QCategoryAxis;
    numbers->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    numbers->setLabelsFont(values->labelsFont());
    numbers->setGridLineVisible(false);
    numbers->setLineVisible(false);
    values->setLabelsVisible(false);
    chart->addAxis(numbers, Qt::AlignLeft);
    series->attachAxis(numbers);
    // Up to the limit one number a vote, beyond it some five round steps,
    // until the chart is laid out and its room known.
    const int step = largest <= kTickPerVoteLimit ? 1 : roundStep(largest, 5);
    writeNumbers(step);
    connect(chart, &QChart::plotAreaChanged, this, &ChartWidget::spaceNumbers);
}

void ChartWidget::writeNumbers(int step)
{
    shownStep = step;
    // The scale ends on a number written, at least at 1.
    const int top = qMax(1, (largest + step - 1) / step * step);
    values->setRange(0.0, double(top));
    values->setTickCount(top / step + 1);
    for (const QString& label : numbers->categoriesLabels())
        numbers->remove(label);
    for (int value = 0; value <= top; value += step)
        numbers->append(CountText::number(value), double(value));
    numbers->setStartValue(0.0);
    numbers->setRange(0.0, double(top));
}

void ChartWidget::spaceNumbers(const QRectF& plotArea)
{
    if (!numbers || plotArea.height() <= 0)
        return;
    // Each number's line and half as much again between two of them.
    const double line = QFontMetricsF(numbers->labelsFont()).height() * 1.5;
    const int room = qMax(1, int(plotArea.height() / line));
    const int step = roundStep(largest, room);
    if (step != shownStep)
        writeNumbers(step);
}

void ChartWidget::setPollResult(const PollResult& result)
{
    QBarSeries* series = new QBarSeries;
    const QMap<QString, PollResultOption> options = result.getOptions();
    largest = 0;
    // QMap keeps its keys in text order: "1", "10", "2".
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        QBarSet* set = new QBarSet(QString());
        // The charts draw labels and titles as rich text; poll texts are plain.
        set->setLabel(it.value().getText().toHtmlEscaped());
        set->append(double(qMax(0, it.value().getVoteCount())));
        largest = qMax(largest, it.value().getVoteCount());
        series->append(set);
    }
    QChart* chart = new QChart;
    // Read across a full screen: the interface font's line of 20 px draws
    // letters of some 11 px, too small there. The digits of the vote axis
    // are smaller than letters in the interface's font: a larger size
    // gives them the letters' height.
    const QFont font = Fonts::getFont(scaleValue(30));
    const QFont titleFont = Fonts::getFont(scaleValue(40));
    const QFont digitFont = Fonts::getFont(scaleValue(44));
    chart->setFont(font);
    chart->addSeries(series);
    chart->setTitleFont(titleFont);
    chart->setTitle(result.getQuestion().toHtmlEscaped());
    chart->setAnimationOptions(QChart::SeriesAnimations);
    values = nullptr;
    numbers = nullptr;
    shownStep = 0;
    // A result without options has nothing to measure: no axes at all.
    if (!options.isEmpty()) {
        chart->createDefaultAxes();
        const QList<QAbstractAxis*> horizontal = chart->axes(Qt::Horizontal);
        for (QAbstractAxis* axis : horizontal)
            axis->setLabelsVisible(false);
        const QList<QAbstractAxis*> vertical = chart->axes(Qt::Vertical);
        for (QAbstractAxis* axis : vertical) {
            if (!values)
                values = qobject_cast<QValueAxis*>(axis);
        }
        if (values) {
            values->setLabelsFont(digitFont);
            values->setLabelFormat(QStringLiteral("%d"));
            labelInInterfaceDigits(chart, series);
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
