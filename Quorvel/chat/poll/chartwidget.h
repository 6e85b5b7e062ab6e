#ifndef CHARTWIDGET_H
#define CHARTWIDGET_H

#include "model/pollresult.h"

#include <QFrame>
#include <QtCharts/QChartView>

namespace QtCharts {
class QBarSeries;
class QCategoryAxis;
class QValueAxis;
} // namespace QtCharts

// The bar chart of a poll's votes: one bar set per option (ids in text
// order), the question as title, a legend and a whole-number vote axis whose
// numbers, in the interface's digits, are as large as the legend's words and
// spaced so that none covers the next whatever room the chart has.
class ChartWidget : public QFrame
{
    Q_OBJECT
public:
    // Up to this many votes on the largest option, every whole vote has a tick.
    static constexpr double kTickPerVoteLimit = 20.0;

    explicit ChartWidget(QWidget* parent);

    void setPollResult(const PollResult& result);
    QtCharts::QChartView* chartView() const { return view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void labelInInterfaceDigits(QtCharts::QChart* chart, QtCharts::QBarSeries* series);
    // The smallest of 1, 2, 5, 10, 20, 50... votes that reaches the largest
    // count in at most that many steps.
    static int roundStep(int largest, int most);
    // Writes the vote numbers every step votes up to the top of the scale.
    void writeNumbers(int step);
    // Once the chart knows its room: the smallest round step whose numbers
    // stand apart there.
    void spaceNumbers(const QRectF& plotArea);

    QtCharts::QChartView* view;
    QtCharts::QValueAxis* values = nullptr;
    QtCharts::QCategoryAxis* numbers = nullptr;
    int largest = 0;
    int shownStep = 0;
};

#endif // CHARTWIDGET_H
