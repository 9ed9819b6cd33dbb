#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class AppContext;
class InputPanel;
class ProgressPanel;
class QStackedWidget;
class RecipePanel;
class StartReportNotice;

// The main page: input files on the left, the recipe on the right, or the progress of the
// conversions. The toolbar drives it through addFiles, startConversion and setRightPanelIndex.
class QAction;

class ConvertPage final : public QWidget
{
    Q_OBJECT

public:
    explicit ConvertPage(AppContext &context, QWidget *parent = nullptr);

    // Opens the file picker and lists the files chosen.
    void addFiles();
    // Lists files named outside the window (the command line, another start of the program)
    // as if they had been dropped on it.
    void openFiles(const QStringList &paths);
    // Turns the selected files into tasks and runs them; shows the progress panel.
    void startConversion();
    // The same, for whoever wants to know when the run has ended.
    QCoro::Task<> runConversion();
    // 0: the settings panel, 1: the progress panel.
    void setRightPanelIndex(int index);
    int rightPanelIndex() const { return m_rightPanelIndex; }

    // The page's commands, for the toolbar's buttons and the keyboard: add files (Ctrl+O),
    // start (Ctrl+Enter) and stop. Their text, tooltip, enabled and visible state follow the
    // conversion state here and nowhere else.
    QAction *addFilesAction() const { return m_addFiles; }
    QAction *startAction() const { return m_start; }
    QAction *stopAction() const { return m_stop; }

    InputPanel *inputPanel() const { return m_input; }
    RecipePanel *recipePanel() const { return m_recipe; }
    ProgressPanel *progressPanel() const { return m_progress; }

Q_SIGNALS:
    void rightPanelIndexChanged(int index);
    // The user asked to install FFmpeg from the page's notice.
    void installRequested();

private:
    void refreshCommands();

    AppContext &m_context;
    QAction *m_addFiles;
    QAction *m_start;
    QAction *m_stop;
    int m_rightPanelIndex = 0;
    InputPanel *m_input;
    QStackedWidget *m_right;
    RecipePanel *m_recipe;
    ProgressPanel *m_progress;
    StartReportNotice *m_startReport;
};
