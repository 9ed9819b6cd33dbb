#include "app/first_frame.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// Counts the paint events of one window's widgets.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget && widget->window() == m_window)
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

std::unique_ptr<QWidget> windowWithLabel()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("frameWindow"));
    auto *layout = new QVBoxLayout(window.get());
    auto *label = new QLabel(QStringLiteral("첫 화면"), window.get());
    label->setObjectName(QStringLiteral("frameLabel"));
    layout->addWidget(label);
    window->resize(200, 100);
    return window;
}
} // namespace

// Start-up work deferred past the first frame: it waits for the window's first paint, runs
// once, still runs for a window that is never painted, and goes with a window that is gone.
class TestFirstFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsOnceAfterThePaint()
    {
        auto window = windowWithLabel();
        PaintCounter counter(window.get());
        int runs = 0;
        int paintsSeenByWork = -1;
        runAfterFirstFrame(window.get(), [&] {
            ++runs;
            paintsSeenByWork = counter.paints;
        });
        QTest::qWait(100); // not shown yet: nothing happens
        QCOMPARE(runs, 0);
        window->show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsSeenByWork > 0);
        window->update();
        QTRY_VERIFY(counter.paints > paintsSeenByWork);
        QTest::qWait(1200); // past the longest wait: still once
        QCOMPARE(runs, 1);
    }

    void unpaintedWindowStillGetsItsWork()
    {
        auto window = windowWithLabel();
        bool ran = false;
        runAfterFirstFrame(window.get(), [&ran] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 3000);
    }

    void goneWindowDropsTheWork()
    {
        auto window = windowWithLabel();
        bool ran = false;
        runAfterFirstFrame(window.get(), [&ran] { ran = true; });
        window.reset();
        QTest::qWait(1300); // past the longest wait: nothing happens
        QVERIFY(!ran);
    }
};

QTEST_MAIN(TestFirstFrame)
#include "tst_first_frame.moc"
