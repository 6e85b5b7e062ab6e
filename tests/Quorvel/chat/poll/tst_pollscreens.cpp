// Polls on screen against the local service through the real procedure queue:
// option rows and their choice rules, votes that lock the poll (also from the
// store), results that reach only their own poll, the chart's bars, ticks and
// axes, and the composer that keeps an incomplete poll open.

#include "../../../Managers/Like/signedinweb.h"
#include "Managers/Poll/pollmanager.h"
#include "chat/poll/chartwidget.h"
#include "chat/poll/createpollwidget.h"
#include "chat/poll/pollchoicewidget.h"
#include "chat/poll/polloptionwidget.h"
#include "chat/poll/pollresultwidget.h"
#include "chat/poll/pollwidget.h"
#include "localservice.h"
#include "servicestore.h"
#include "webapi/GeneralApi/procedurehandler.h"
#include "widgets/catalogues.h"
#include "widgets/checkbox.h"
#include "widgets/flatbutton.h"
#include "widgets/interfacescale.h"
#include "widgets/label.h"
#include "widgets/radiobutton.h"
#include "widgets/spopupbase.h"
#include "widgets/spopupmainframe.h"
#include "widgets/toastmessage.h"

#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtTest>

QT_CHARTS_USE_NAMESPACE

namespace {

PollData pollOf(const QString& id, PollData::PollType type, const QStringList& texts,
                const QString& question = "Lunch?")
{
    PollData poll;
    poll.setPollId(id);
    poll.setQuestion(question);
    poll.setPollType(type);
    for (int i = 0; i < texts.size(); ++i) {
        PollOption option;
        option.setOptionId(QString::number(i + 1));
        option.setText(texts.at(i));
        poll.addOption(option);
    }
    return poll;
}

PollResult resultOf(const QString& pollId, const QString& question, const QList<int>& votes)
{
    PollResult result;
    result.setPollId(pollId);
    result.setQuestion(question);
    for (int i = 0; i < votes.size(); ++i) {
        PollResultOption option;
        option.setOptionId(QString::number(i + 1));
        option.setText(QString("choice %1").arg(i + 1));
        option.setVoteCount(votes.at(i));
        result.addOption(option);
    }
    return result;
}

QStringList rowIds(const PollWidget& widget)
{
    QStringList ids;
    for (PollOptionWidget* row : widget.optionRows())
        ids << row->getPollOption().getOptionId();
    return ids;
}

void clickRow(PollOptionWidget* row)
{
    QWidget* target = row->getType() == PollData::Radio
                          ? static_cast<QWidget*>(row->radioButton()->imageLabel())
                          : static_cast<QWidget*>(row->checkBox()->imageLabel());
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
}

void clickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

} // namespace

class TestPollScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void rowsAndChoiceRules_data();
    void rowsAndChoiceRules();
    void storedVotes_data();
    void storedVotes();
    void votingOnTheServiceLocksThePoll();
    void voteWithoutChoiceIsRefused();
    void resultsReachOnlyTheirOwnPoll();
    void chartBarsAndTicks_data();
    void chartBarsAndTicks();
    void chartOfNoOptionsHasNoAxes();
    void chartWritesVotesInTheInterfaceDigits();
    void chartNumbersReadWhole_data();
    void chartNumbersReadWhole();
    void chartOverlayClosesAndGoes();
    void buttonsReadOnTheirBubble_data();
    void buttonsReadOnTheirBubble();
    void composerBuildsPolls_data();
    void composerBuildsPolls();
    void incompletePollKeepsTheComposerOpen();
    void composerPostsForItsChannelAndResets();
    void composerKeepsTheDraftOfAClosedForm();
    void composerByKeysAlone();
    void screenshotOfPollAndChart();

private:
    QString createPoll(const QString& question, const QStringList& options);

    FakeWebService service;
    FakeProcedures procedures;
    ProcedureHandler* handler = nullptr;
    QWidget* mainWindow = nullptr;
};

void TestPollScreens::initTestCase()
{
    qRegisterMetaType<PollData>();
    qRegisterMetaType<PollResult>();
    static QTranslator english;
    QVERIFY(english.load(":/Lng/quorvel_english.qm"));
    QCoreApplication::installTranslator(&english);
    QVERIFY(signedinweb::startService(&service, &procedures));
    handler = new ProcedureHandler(this);
    handler->setTimeoutInterval(5000);
    handler->setRetryInterval(100);
    PollManager* polls = PollManager::getInstance();
    connect(polls, &PollManager::start, handler, &ProcedureHandler::start);
    connect(handler, &ProcedureHandler::replyReport, polls, &PollManager::processReply);
    connect(handler, &ProcedureHandler::result, polls, &PollManager::result);
    mainWindow = new QWidget;
    mainWindow->resize(900, 700);
    mainWindow->show();
    ToastMessage::setMainWindow(mainWindow);
    SPopup::setMainWindow(mainWindow);
}

void TestPollScreens::init()
{
    signedinweb::signIn(&service, &procedures);
}

void TestPollScreens::cleanupTestCase()
{
    PollManager::deleteInstance();
    delete mainWindow;
}

QString TestPollScreens::createPoll(const QString& question, const QStringList& options)
{
    QString pollId;
    QMetaObject::Connection created = connect(handler, &ProcedureHandler::replyReport, this,
                                              [&](Procedure pro, const QJsonObject& reply) {
                                                  if (pro == PROC_PollCreate)
                                                      pollId = reply.value("PollID").toString();
                                              });
    PollManager::getInstance()->startPollCreate(PollData("radio", question, options), true);
    QTest::qWaitFor([&]() { return !pollId.isEmpty(); }, 10000);
    disconnect(created);
    // Posted in a channel the user follows: the service takes the user's vote.
    ServiceStore* store = procedures.localService()->store();
    QJsonArray posts = store->value("channelposts", "polls").toArray();
    // As the service keeps a post: with its author, the poll's owner.
    posts << QJsonObject{
        {"MESSAGE_ID", "post-" + pollId}, {"POLL_ID", pollId}, {"USER_ID", signedinweb::kUser}};
    store->setValue("channels", "polls",
                    QJsonObject{{"ChannelID", "polls"},
                                {"Members", QJsonObject{{signedinweb::kUser, "OWNER"}}}});
    store->setValue("channelposts", "polls", posts);
    return pollId;
}

void TestPollScreens::rowsAndChoiceRules_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("checkedAfterTwoClicks");
    QTest::newRow("single choice") << int(PollData::Radio) << QStringList({"2"});
    QTest::newRow("multiple choice") << int(PollData::Checkbox) << QStringList({"1", "2"});
}

void TestPollScreens::rowsAndChoiceRules()
{
    QFETCH(int, type);
    QFETCH(QStringList, checkedAfterTwoClicks);
    QStringList texts;
    for (int i = 1; i <= 10; ++i)
        texts << QString("<b>option %1</b>").arg(i);
    PollWidget widget;
    widget.setPollData(pollOf("rows-poll", PollData::PollType(type), texts, "<i>Which?</i>"),
                       false);
    widget.show();
    QCOMPARE(rowIds(widget), QStringList({"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QCOMPARE(widget.questionView()->toPlainText(), QString("<i>Which?</i>"));
    QCOMPARE(widget.questionView()->objectName(), QString("SimpleChatMessageContentBodyByOthers"));
    QCOMPARE(widget.questionView()->width(), qMin(280, widget.questionView()->width()));
    PollOptionWidget* first = widget.optionRows().at(0);
    QLabel* label = type == PollData::Radio ? first->radioButton()->textLabel()
                                            : first->checkBox()->textLabel();
    QCOMPARE(label->textFormat(), Qt::PlainText);
    clickRow(widget.optionRows().at(0));
    clickRow(widget.optionRows().at(2));
    QCOMPARE(widget.selectedOptionIds(), checkedAfterTwoClicks);
    QVERIFY(!widget.isLocked());
}

void TestPollScreens::storedVotes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("two choices with an empty part") << "1,,3" << true << QStringList({"1", "3"});
    QTest::newRow("empty vote leaves it open") << "" << false << QStringList();
    QTest::newRow("unknown ids check nothing") << "9" << true << QStringList();
}

void TestPollScreens::storedVotes()
{
    QFETCH(QString, stored);
    QFETCH(bool, locked);
    QFETCH(QStringList, checked);
    const QString id = "stored-" + QString(QTest::currentDataTag()).left(5);
    PollManager::getInstance()->saveUserVote(id, stored);
    PollWidget widget;
    widget.setPollData(pollOf(id, PollData::Checkbox, {"a", "b", "c"}), true);
    QCOMPARE(widget.isLocked(), locked);
    QCOMPARE(widget.voteButton()->isEnabled(), !locked);
    QCOMPARE(widget.resultsButton()->isEnabled(), true);
    QCOMPARE(widget.selectedOptionIds(), checked);
    for (PollOptionWidget* row : widget.optionRows())
        QCOMPARE(row->isEnabled(), !locked);
    // Another poll's vote changes nothing.
    if (!locked) {
        widget.voteSubmitted("some-other-poll", "1");
        QVERIFY(!widget.isLocked());
    }
}

void TestPollScreens::votingOnTheServiceLocksThePoll()
{
    const QString id = createPoll("Tea or coffee?", {"tea", "coffee"});
    PollWidget widget;
    PollWidget twin;
    widget.setPollData(pollOf(id, PollData::Radio, {"tea", "coffee"}), true);
    twin.setPollData(pollOf(id, PollData::Radio, {"tea", "coffee"}), true);
    widget.show();
    clickRow(widget.optionRows().at(1));
    clickButton(widget.voteButton());
    QTRY_VERIFY_WITH_TIMEOUT(widget.isLocked(), 10000);
    QVERIFY(twin.isLocked());
    QCOMPARE(widget.selectedOptionIds(), QStringList({"2"}));
    QVERIFY(!widget.voteButton()->isEnabled());
    // Clicks on a locked poll change nothing.
    clickRow(widget.optionRows().at(0));
    QCOMPARE(widget.selectedOptionIds(), QStringList({"2"}));

    PollWidget reopened;
    reopened.setPollData(pollOf(id, PollData::Radio, {"tea", "coffee"}), false);
    QVERIFY(reopened.isLocked());
    QCOMPARE(reopened.selectedOptionIds(), QStringList({"2"}));
}

void TestPollScreens::voteWithoutChoiceIsRefused()
{
    for (PollData::PollType type : {PollData::Radio, PollData::Commentbox}) {
        service.clearRequests();
        PollWidget widget;
        widget.setPollData(pollOf("unanswered", type, {"x", "y"}), false);
        widget.show();
        clickButton(widget.voteButton());
        QCOMPARE(ToastMessage::getInstance()->textLabel()->text(), QString("No option selected"));
        QTest::qWait(100);
        QCOMPARE(service.requests().size(), 0);
    }
}

void TestPollScreens::resultsReachOnlyTheirOwnPoll()
{
    const QString first = createPoll("First question", {"a", "b"});
    const QString second = createPoll("Second question", {"c", "d"});
    PollWidget one;
    PollWidget two;
    one.setPollData(pollOf(first, PollData::Radio, {"a", "b"}, "First question"), true);
    two.setPollData(pollOf(second, PollData::Radio, {"c", "d"}, "Second question"), true);
    QStringList oneTitles, twoTitles;
    QList<QPointer<PollResultWidget>> overlays;
    connect(&one, &PollWidget::resultShown, this, [&](PollResultWidget* overlay) {
        oneTitles << overlay->chart()->chartView()->chart()->title();
        overlays << overlay;
    });
    connect(&two, &PollWidget::resultShown, this, [&](PollResultWidget* overlay) {
        twoTitles << overlay->chart()->chartView()->chart()->title();
        overlays << overlay;
    });
    one.show();
    two.show();
    clickButton(one.resultsButton());
    clickButton(one.resultsButton());
    clickButton(two.resultsButton());
    QTRY_VERIFY_WITH_TIMEOUT(oneTitles.size() == 1 && twoTitles.size() == 1, 15000);
    QTest::qWait(200);
    QCOMPARE(oneTitles, QStringList({"First question"}));
    QCOMPARE(twoTitles, QStringList({"Second question"}));
    QVERIFY(!one.isWaitingForResults());
    QVERIFY(!two.isWaitingForResults());
    // A result of nobody's poll is dropped.
    one.resultsReady(resultOf(QString(), "stray", {1}));
    QCOMPARE(oneTitles.size(), 1);
    for (const QPointer<PollResultWidget>& overlay : overlays)
        if (overlay)
            overlay->close();
}

void TestPollScreens::chartBarsAndTicks_data()
{
    QTest::addColumn<QList<int>>("votes");
    QTest::newRow("a few") << QList<int>{3, 0, 7};
    QTest::newRow("twenty") << QList<int>{20, 1};
    QTest::newRow("above twenty") << QList<int>{50, 10};
    QTest::newRow("many") << QList<int>{1234, 10};
    QTest::newRow("no votes yet") << QList<int>{0, 0};
}

void TestPollScreens::chartBarsAndTicks()
{
    QFETCH(QList<int>, votes);
    QList<int> all = votes;
    while (all.size() < 10)
        all << 0;
    ChartWidget chart(nullptr);
    chart.setPollResult(resultOf("p", "Count <b>me</b>", all));
    QChart* built = chart.chartView()->chart();
    QCOMPARE(built->title(), QString("Count &lt;b&gt;me&lt;/b&gt;"));
    auto* series = qobject_cast<QBarSeries*>(built->series().first());
    QVERIFY(series);
    QStringList labels;
    for (QBarSet* set : series->barSets())
        labels << set->label();
    QCOMPARE(labels.mid(0, 3), QStringList({"choice 1", "choice 10", "choice 2"}));
    QCOMPARE(series->barSets().at(2)->at(0), double(all.at(1)));
    auto* axis = qobject_cast<QValueAxis*>(built->axes(Qt::Vertical).first());
    QVERIFY(axis);
    QCOMPARE(axis->labelFormat(), QString("%d"));
    QVERIFY(!built->axes(Qt::Horizontal).first()->labelsVisible());
    // The scale reaches the largest count in whole round steps (1, 2, 5,
    // 10, 20...), ending at most a step above it.
    const int largest = *std::max_element(votes.cbegin(), votes.cend());
    const int top = int(axis->max());
    QVERIFY(axis->tickCount() >= 2);
    const int step = top / (axis->tickCount() - 1);
    QCOMPARE(step * (axis->tickCount() - 1), top);
    QVERIFY2(top >= qMax(1, largest) && top - step < qMax(1, largest),
             qPrintable(QString("%1 in steps of %2").arg(top).arg(step)));
    int round = step;
    while (round % 10 == 0)
        round /= 10;
    QVERIFY2(round == 1 || round == 2 || round == 5, qPrintable(QString::number(step)));
    QCOMPARE(built->legend()->alignment(), Qt::AlignBottom);
}

// The vote axis of the Persian interface reads in Persian digits.
void TestPollScreens::chartWritesVotesInTheInterfaceDigits()
{
    QVERIFY(Catalogues::install());
    ChartWidget chart(nullptr);
    chart.setPollResult(resultOf("p", "Count", {3, 0, 7}));
    Catalogues::uninstall();
    QStringList labels;
    for (QAbstractAxis* axis : chart.chartView()->chart()->axes(Qt::Vertical)) {
        if (auto* categories = qobject_cast<QCategoryAxis*>(axis)) {
            if (categories->labelsVisible())
                labels << categories->categoriesLabels();
        } else if (axis->labelsVisible()) {
            labels << QStringLiteral("(Latin labels of a value axis)");
        }
    }
    // Each number in Persian digits, on its own value, from nought up.
    QVERIFY(labels.size() >= 2);
    QCOMPARE(labels.first(), QString::fromUtf8("۰"));
    const QString persian = QString::fromUtf8("۰۱۲۳۴۵۶۷۸۹");
    auto* numbers =
        qobject_cast<QCategoryAxis*>(chart.chartView()->chart()->axes(Qt::Vertical).last());
    QVERIFY(numbers);
    for (const QString& label : labels) {
        QString latin;
        for (QChar c : label) {
            QVERIFY2(persian.contains(c), qPrintable(label));
            latin += QChar('0' + persian.indexOf(c));
        }
        QCOMPARE(numbers->endValue(label), latin.toDouble());
    }
    QVERIFY(numbers->endValue(labels.last()) >= 7.0);
}

void TestPollScreens::chartNumbersReadWhole_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("votes");
    QTest::newRow("100%, a window's chart") << 1.0 << QSize(640, 480) << QList<int>{4, 9, 2};
    QTest::newRow("100%, the screen's chart") << 1.0 << QSize(960, 600) << QList<int>{20, 3};
    QTest::newRow("100%, many votes") << 1.0 << QSize(960, 600) << QList<int>{1234, 56};
    QTest::newRow("150%, a window's chart") << 1.5 << QSize(640, 480) << QList<int>{17, 9};
    QTest::newRow("150%, the screen's chart") << 1.5 << QSize(960, 600) << QList<int>{4, 9, 2};
    QTest::newRow("150%, no votes") << 1.5 << QSize(960, 600) << QList<int>{0, 0};
}

// The vote numbers as drawn: in Persian digits, each whole (no "…" in place
// of a number cut short), inside the chart, apart from one another, as tall
// as letters one reads across a screen, and each on its own value.
void TestPollScreens::chartNumbersReadWhole()
{
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(QList<int>, votes);
    QVERIFY(QDir().mkpath(QStringLiteral(QUORVEL_BINARY_DIR "/screenshots")));
    QVERIFY(Catalogues::install());
    const double was = interfaceScaleFactor;
    interfaceScaleFactor = scale;
    ChartWidget chart(nullptr);
    chart.resize(size);
    chart.setPollResult(resultOf("p", "How many?", votes));
    interfaceScaleFactor = was;
    Catalogues::uninstall();
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QChart* built = chart.chartView()->chart();
    const QString persian = QString::fromUtf8("۰۱۲۳۴۵۶۷۸۹");
    const auto drawnNumbers = [&] {
        QList<QGraphicsTextItem*> drawn;
        for (QGraphicsItem* item : chart.chartView()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->toPlainText().isEmpty())
                continue;
            const QString plain = text->toPlainText();
            bool digits = true;
            for (QChar c : plain)
                digits = digits && persian.contains(c);
            if (digits || plain.contains(QChar(0x2026)) || plain.contains(QLatin1String("...")))
                drawn << text;
        }
        return drawn;
    };
    // Laid out, the numbers spaced for the room the chart has.
    QTRY_VERIFY(drawnNumbers().size() >= 2);
    QTest::qWait(50);
    const QList<QGraphicsTextItem*> drawn = drawnNumbers();
    QList<QRectF> places;
    QStringList texts;
    for (QGraphicsTextItem* text : drawn) {
        texts << text->toPlainText();
        places << text->sceneBoundingRect();
    }
    const QString all = texts.join(QLatin1Char(' '));
    int largest = 0;
    for (int v : votes)
        largest = qMax(largest, v);
    QString written;
    for (QChar c : QString::number(largest))
        written += persian.at(c.unicode() - '0');
    for (QGraphicsTextItem* text : drawn) {
        const QString plain = text->toPlainText();
        QVERIFY2(!plain.contains(QChar(0x2026)) && !plain.contains(QLatin1String("...")),
                 qPrintable("a number cut short: " + all));
        QVERIFY2(QRectF(QPointF(0, 0), QSizeF(chart.chartView()->size()))
                     .contains(text->sceneBoundingRect()),
                 qPrintable("a number outside the chart: " + plain));
        // Persian digits stand about half a letter high (a zero is a dot):
        // the font draws a one 14 px high at least at 100%, more at a
        // larger scale.
        const int height = QFontMetrics(text->font()).tightBoundingRect(persian.mid(1, 1)).height();
        QVERIFY2(height >= int(14 * scale),
                 qPrintable(QString("%1 is %2 px high").arg(plain).arg(height)));
    }
    std::sort(places.begin(), places.end(),
              [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    for (int i = 1; i < places.size(); ++i)
        QVERIFY2(!places.at(i).intersects(places.at(i - 1)), qPrintable("numbers overlap: " + all));
    // The scale reaches the largest count, and each number stands on its value.
    auto* numbers = qobject_cast<QCategoryAxis*>(built->axes(Qt::Vertical).last());
    QVERIFY(numbers);
    const auto* values = qobject_cast<QValueAxis*>(built->axes(Qt::Vertical).first());
    QVERIFY(values && values->max() >= largest && values->max() >= 1.0);
    for (const QString& label : numbers->categoriesLabels()) {
        QString latin;
        for (QChar c : label)
            latin += QChar('0' + persian.indexOf(c));
        QCOMPARE(numbers->endValue(label), latin.toDouble());
    }
    QVERIFY2(largest == 0 || numbers->endValue(numbers->categoriesLabels().last()) >= largest,
             qPrintable(all));
    QVERIFY(chart.grab().save(
        QStringLiteral(QUORVEL_BINARY_DIR "/screenshots/poll-chart-%1.png")
            .arg(QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "-"))));
}

void TestPollScreens::chartOfNoOptionsHasNoAxes()
{
    ChartWidget chart(nullptr);
    chart.setPollResult(resultOf("p", "Nobody asked", {}));
    QChart* built = chart.chartView()->chart();
    QCOMPARE(built->title(), QString("Nobody asked"));
    QVERIFY(built->axes().isEmpty());
    chart.resize(400, 300);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QVERIFY(!chart.grab().isNull());
}

void TestPollScreens::chartOverlayClosesAndGoes()
{
    QPointer<PollResultWidget> overlay = new PollResultWidget();
    overlay->setResult(resultOf("p", "Bye", {1, 2}));
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    ChartWidget* chart = overlay->chart();
    QCOMPARE(chart->parentWidget(), overlay.data());
    // It takes most of the screen it dims, its words large enough to read
    // there: letters of 18 px at least.
    QVERIFY(chart->width() >= overlay->width() / 2 && chart->height() >= overlay->height() / 2);
    QVERIFY(overlay->rect().contains(chart->geometry()));
    QChart* built = chart->chartView()->chart();
    QVERIFY2(QFontMetrics(built->titleFont()).tightBoundingRect("Bye").height() >= 18,
             qPrintable(QString::number(
                 QFontMetrics(built->titleFont()).tightBoundingRect("Bye").height())));
    QVERIFY(QFontMetrics(built->legend()->font()).tightBoundingRect("Bye").height() >= 14);
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTRY_VERIFY(overlay.isNull());
}

void TestPollScreens::composerBuildsPolls_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<bool>("multiple");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("middle row empty")
        << "Pick" << QStringList({"one", "", "three"}) << false << QStringList({"1", "3"});
    QTest::newRow("spaces are a question")
        << "   " << QStringList({"x"}) << true << QStringList({"1"});
}

void TestPollScreens::composerBuildsPolls()
{
    QFETCH(QString, question);
    QFETCH(QStringList, choices);
    QFETCH(bool, multiple);
    QFETCH(QStringList, ids);
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    composer->start("channel-a");
    QTest::keyClicks(composer->questionEditor(), question);
    for (int i = 1; i < choices.size(); ++i)
        clickButton(composer->addChoiceButton());
    QCOMPARE(composer->choices().size(), choices.size());
    for (int i = 0; i < choices.size(); ++i)
        QTest::keyClicks(composer->choices().at(i)->editor(), choices.at(i));
    if (multiple)
        clickButton(composer->multipleChoiceButton()->imageLabel());
    QVERIFY(composer->singleChoiceButton()->isSelected() != multiple);
    QSignalSpy posted(composer, &CreatePollWidget::postPoll);
    clickButton(composer->postButton());
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().at(0).toString(), QString("channel-a"));
    const PollData poll = posted.first().at(1).value<PollData>();
    QCOMPARE(poll.getQuestion(), question);
    QCOMPARE(poll.getOptions().keys(), ids);
    QCOMPARE(poll.getPollType(), multiple ? PollData::Checkbox : PollData::Radio);
    QCOMPARE(poll.getChannelId(), QString("channel-a"));
    QVERIFY(poll.getViewResults());
}

void TestPollScreens::incompletePollKeepsTheComposerOpen()
{
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    composer->start("channel-b");
    QTRY_VERIFY(composer->isVisible());
    QSignalSpy posted(composer, &CreatePollWidget::postPoll);
    QTest::keyClicks(composer->choices().first()->editor(), "a choice");
    clickButton(composer->postButton());
    QCOMPARE(posted.size(), 0);
    QVERIFY(composer->isVisible());
    QVERIFY(composer->errorLabel()->isVisible());
    QCOMPARE(composer->errorLabel()->text(), QString("Write a question and at least one choice"));
    QCOMPARE(composer->choices().first()->getText(), QString("a choice"));

    // Typing hides the error; removing every choice is refused the same way.
    QTest::keyClicks(composer->questionEditor(), "Why?");
    QVERIFY(composer->errorLabel()->isHidden());
    clickButton(composer->choices().first()->removeButton());
    QCOMPARE(composer->choices().size(), 1); // deleted after its own click returns
    QTRY_COMPARE(composer->choices().size(), 0);
    clickButton(composer->postButton());
    QCOMPARE(posted.size(), 0);
    QVERIFY(composer->isVisible());
    QCOMPARE(composer->questionEditor()->toPlainText(), QString("Why?"));
}

// A poll written by keys: the question has the keyboard, Tab leaves it
// without typing a tab and goes round the form's controls only; a choice
// added with Space on its button takes the keyboard in its own field; Space
// picks the type; the post button posts.
void TestPollScreens::composerByKeysAlone()
{
    mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    // The button the form is opened from, as in the chat's input bar.
    auto* opener = new FlatButton(mainWindow);
    opener->setText("poll");
    opener->show();
    opener->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(opener));
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    composer->start("channel-k");
    QTRY_VERIFY(composer->isVisible());
    const auto press = [](Qt::Key key) {
        QWidget* to = QApplication::focusWidget();
        QVERIFY2(to, "nothing has the keyboard");
        QTest::keyClick(to, key);
    };
    const auto tabTo = [&](QWidget* target) {
        for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i) {
            press(Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            if (!at || !composer->isAncestorOf(at))
                return false;
        }
        return QApplication::focusWidget() == target;
    };
    QTextEdit* question = composer->questionEditor();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    QTest::keyClicks(question, "Where?");
    press(Qt::Key_Tab);
    QCOMPARE(question->toPlainText(), QString("Where?"));
    QVERIFY(composer->isAncestorOf(QApplication::focusWidget()));

    QVERIFY(tabTo(composer->multipleChoiceButton()));
    press(Qt::Key_Space);
    QVERIFY(composer->multipleChoiceButton()->isSelected());
    QVERIFY(tabTo(composer->choices().first()->editor()));
    QTest::keyClicks(QApplication::focusWidget(), "Here");
    const int before = composer->choices().size();
    QVERIFY(tabTo(composer->addChoiceButton()));
    press(Qt::Key_Space);
    QCOMPARE(composer->choices().size(), before + 1);
    QCOMPARE(QApplication::focusWidget(),
             static_cast<QWidget*>(composer->choices().last()->editor()));
    QTest::keyClicks(QApplication::focusWidget(), "There");
    QCOMPARE(composer->choices().last()->getText(), QString("There"));

    // Tab goes round the form as it is drawn: the question, the two kinds,
    // each choice (its cross, then its text), adding a choice, the results
    // box and posting, whenever a choice was added.
    QList<QWidget*> drawn{question, composer->singleChoiceButton(),
                          composer->multipleChoiceButton()};
    for (PollChoiceWidget* row : composer->choices())
        drawn << row->removeButton() << row->editor();
    drawn << composer->addChoiceButton() << composer->viewResultsBox() << composer->postButton();
    QVERIFY(tabTo(question));
    QList<QWidget*> round;
    for (int i = 0; i < 40; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (drawn.contains(at) && !round.contains(at))
            round << at;
        press(Qt::Key_Tab);
        if (QApplication::focusWidget() == question)
            break;
    }
    QCOMPARE(round, drawn);

    QSignalSpy posted(composer, &CreatePollWidget::postPoll);
    QVERIFY(tabTo(composer->postButton()));
    press(Qt::Key_Space);
    QCOMPARE(posted.size(), 1);
    const PollData poll = posted.first().at(1).value<PollData>();
    QCOMPARE(poll.getQuestion(), QString("Where?"));
    QCOMPARE(poll.getPollOptions().size(), 2);
    QCOMPARE(poll.getPollType(), PollData::Checkbox);
    QTRY_VERIFY(composer->isHidden());
    // The keyboard is back on the button the form came from, posted or
    // closed by Escape.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(opener));
    composer->start("channel-k");
    QTRY_VERIFY(composer->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    press(Qt::Key_Escape);
    QTRY_VERIFY(composer->isHidden());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(opener));
    delete opener;
}

void TestPollScreens::composerPostsForItsChannelAndResets()
{
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    composer->start("channel-c");
    QTest::keyClicks(composer->questionEditor(), "Q");
    QTest::keyClicks(composer->choices().first()->editor(), "A");
    clickButton(composer->multipleChoiceButton()->imageLabel());
    clickButton(composer->viewResultsBox()->imageLabel());
    QVERIFY(!composer->viewResultsBox()->isChecked());
    QSignalSpy posted(composer, &CreatePollWidget::postPoll);
    clickButton(composer->postButton());
    QCOMPARE(posted.size(), 1);
    QVERIFY(!posted.first().at(1).value<PollData>().getViewResults());
    QTRY_VERIFY(composer->isHidden());

    composer->start("channel-d");
    QCOMPARE(composer->getChatId(), QString("channel-d"));
    QCOMPARE(composer->questionEditor()->toPlainText(), QString());
    QCOMPARE(composer->choices().size(), 1);
    QCOMPARE(composer->choices().first()->getText(), QString());
    QVERIFY(composer->singleChoiceButton()->isSelected());
    QVERIFY(!composer->multipleChoiceButton()->isSelected());
    QVERIFY(composer->viewResultsBox()->isChecked());
}

// A click beside the form, Escape or its close button closes it; what was
// typed is that channel's draft at the next opening, until it is posted.
void TestPollScreens::composerKeepsTheDraftOfAClosedForm()
{
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    composer->start("channel-e");
    QTRY_VERIFY(composer->isVisible());
    QTest::keyClicks(composer->questionEditor(), "Lunch?");
    QTest::keyClicks(composer->choices().first()->editor(), "Soup");
    clickButton(composer->addChoiceButton());
    QTest::keyClicks(composer->choices().last()->editor(), "Pie");
    clickButton(composer->multipleChoiceButton()->imageLabel());
    clickButton(composer->viewResultsBox()->imageLabel());
    // A click on the dimmed window beside the form.
    QTest::mouseClick(composer->backdrop(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(composer->isHidden());

    // Another channel's form starts empty, and closes by Escape.
    composer->start("channel-f");
    QTRY_VERIFY(composer->isVisible());
    QCOMPARE(composer->questionEditor()->toPlainText(), QString());
    QCOMPARE(composer->choices().size(), 1);
    QTest::keyClicks(composer->questionEditor(), "Other?");
    QTest::keyClick(composer->questionEditor(), Qt::Key_Escape);
    QTRY_VERIFY(composer->isHidden());

    // The first channel's form comes back as it was left.
    composer->start("channel-e");
    QTRY_VERIFY(composer->isVisible());
    QCOMPARE(composer->questionEditor()->toPlainText(), QString("Lunch?"));
    QCOMPARE(composer->choices().size(), 2);
    QCOMPARE(composer->choices().at(0)->getText(), QString("Soup"));
    QCOMPARE(composer->choices().at(1)->getText(), QString("Pie"));
    QVERIFY(composer->multipleChoiceButton()->isSelected());
    QVERIFY(!composer->singleChoiceButton()->isSelected());
    QVERIFY(!composer->viewResultsBox()->isChecked());

    // Posted, the draft goes; the other channel's stays.
    QSignalSpy posted(composer, &CreatePollWidget::postPoll);
    clickButton(composer->postButton());
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().at(1).value<PollData>().getQuestion(), QString("Lunch?"));
    QTRY_VERIFY(composer->isHidden());
    composer->start("channel-e");
    QCOMPARE(composer->questionEditor()->toPlainText(), QString());
    QCOMPARE(composer->choices().size(), 1);
    composer->start("channel-f");
    QCOMPARE(composer->questionEditor()->toPlainText(), QString("Other?"));
    FlatButton* close = nullptr;
    for (FlatButton* button : composer->panel()->findChildren<FlatButton*>()) {
        if (button->accessibleName() == SPopupMainFrame::tr("_Close"))
            close = button;
    }
    QVERIFY(close);
    clickButton(close);
    QTRY_VERIFY(composer->isHidden());
}

void TestPollScreens::buttonsReadOnTheirBubble_data()
{
    QTest::addColumn<bool>("byMe");
    QTest::addColumn<QColor>("text");
    // The author's bubble is green with white text; others' are light.
    QTest::newRow("own green bubble: white") << true << QColor(Qt::white);
    QTest::newRow("others' bubble: the kit's blue") << false << QColor("#1e88e5");
}

void TestPollScreens::buttonsReadOnTheirBubble()
{
    QFETCH(bool, byMe);
    QFETCH(QColor, text);
    QFile sheet(QStringLiteral(":/Style/QuorvelDefaultStyle.css"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    mainWindow->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    auto* widget = new PollWidget(mainWindow);
    widget->setPollData(pollOf("colour-poll", PollData::Radio, {"a", "b"}), byMe);
    widget->show();
    for (QWidget* button : {widget->voteButton(), widget->resultsButton()}) {
        button->ensurePolished();
        QCOMPARE(button->palette().color(button->foregroundRole()), text);
    }
    delete widget;
    mainWindow->setStyleSheet(QString());
}

void TestPollScreens::screenshotOfPollAndChart()
{
    QDir().mkpath(QUORVEL_BINARY_DIR "/screenshots");
    PollManager::getInstance()->saveUserVote("shot-poll", "2");
    QWidget bubble;
    bubble.setStyleSheet("QWidget#bubble{background:#effdde;}");
    bubble.setObjectName("bubble");
    QVBoxLayout* layout = new QVBoxLayout(&bubble);
    PollWidget* open = new PollWidget;
    open->setPollData(pollOf("open-poll", PollData::Radio, {"Soup", "Salad", "Pie"},
                             "What shall we have for lunch on Friday?"),
                      false);
    PollWidget* voted = new PollWidget;
    voted->setPollData(pollOf("shot-poll", PollData::Checkbox, {"Morning", "Noon", "Evening"},
                              "When can you come?"),
                       true);
    layout->addWidget(open);
    layout->addWidget(voted);
    bubble.resize(320, 420);
    bubble.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubble));
    QVERIFY(bubble.grab().save(QUORVEL_BINARY_DIR "/screenshots/poll-in-message.png"));

    ChartWidget chart(nullptr);
    chart.setPollResult(resultOf("p", "What shall we have for lunch on Friday?", {4, 9, 2}));
    chart.resize(640, 480);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QTest::qWait(1500); // the bars grow in with their animation
    QVERIFY(chart.grab().save(QUORVEL_BINARY_DIR "/screenshots/poll-chart.png"));

    // The composer as the program shows it: under the program's style sheet,
    // which colours its header behind the white close icon.
    QFile sheet(QStringLiteral(":/Style/QuorvelDefaultStyle.css"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    mainWindow->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    CreatePollWidget* composer = CreatePollWidget::getInstance();
    composer->start("channel-shot");
    QTest::keyClicks(composer->questionEditor(), "Where shall we meet?");
    QTest::keyClicks(composer->choices().first()->editor(), "Library");
    clickButton(composer->addChoiceButton());
    QTest::keyClicks(composer->choices().last()->editor(), "Park");
    QTest::qWait(600);
    QVERIFY(mainWindow->grab().save(QUORVEL_BINARY_DIR "/screenshots/poll-composer.png"));
    mainWindow->setStyleSheet(QString());
}

QTEST_MAIN(TestPollScreens)
#include "tst_pollscreens.moc"
