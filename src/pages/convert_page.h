#pragma once

#include <QWidget>

class AppContext;
class QLabel;

// The main page: input files on the left, the recipe on the right, or the progress of the
// conversions. The toolbar drives it through addFiles, startConversion and setRightPanelIndex.
class ConvertPage final : public QWidget
{
    Q_OBJECT

public:
    explicit ConvertPage(AppContext &context, QWidget *parent = nullptr);

    // Opens the file picker and lists the files chosen.
    void addFiles();
    // Turns the selected files into tasks and runs them; shows the progress panel.
    void startConversion();
    // 0: the settings panel, 1: the progress panel.
    void setRightPanelIndex(int index);
    int rightPanelIndex() const { return m_rightPanelIndex; }

Q_SIGNALS:
    void rightPanelIndexChanged(int index);

private:
    AppContext &m_context;
    int m_rightPanelIndex = 0;
    QLabel *m_placeholder;
};
