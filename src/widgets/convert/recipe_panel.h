#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class AudioSettingsPanel;
class ChipRow;
class ConvertProvider;
class FileListProvider;
class IconLabel;
class Notice;
class Pill;
class QLabel;
class QPushButton;
class QScrollArea;
class SettingsProvider;
class SummaryTile;
class ToolbarButton;
class VideoSettingsPanel;

// The right side of the convert page while the recipe is being made: what kind of work it
// is, the quick presets, an overview with a size estimate, the output folder and container,
// the video and audio settings, and the footer that starts the conversion.
class RecipePanel final : public QWidget
{
    Q_OBJECT

public:
    RecipePanel(ConvertProvider &convert, FileListProvider &files, SettingsProvider &settings,
                QWidget *parent = nullptr);

Q_SIGNALS:
    void startRequested();
    void showResultsRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildWorkflowCard(QWidget *parent);
    QWidget *buildOverview(QWidget *parent);
    QWidget *buildOutputFolder(QWidget *parent);
    QWidget *buildFormats(QWidget *parent);
    QWidget *buildFooter();
    void chooseFolder();
    // Redraws now when shown; hidden behind the progress panel it waits to be shown again, so
    // progress ticks do not redraw a recipe no one sees.
    void refreshWhenShown();
    void refresh();
    void refreshEstimate();

    ConvertProvider &m_convert;
    FileListProvider &m_files;
    SettingsProvider &m_settings;
    QScrollArea *m_scroll = nullptr;
    IconLabel *m_workflowIcon = nullptr;
    QLabel *m_workflowLabel = nullptr;
    QLabel *m_workflowDescription = nullptr;
    Pill *m_outputPill = nullptr;
    Pill *m_filesPill = nullptr;
    Pill *m_presetPill = nullptr;
    ChipRow *m_presets = nullptr;
    SummaryTile *m_formatTile = nullptr;
    SummaryTile *m_folderTile = nullptr;
    SummaryTile *m_videoTile = nullptr;
    SummaryTile *m_audioTile = nullptr;
    SummaryTile *m_sizeTile = nullptr;
    QLabel *m_folder = nullptr;
    QPushButton *m_sameFolder = nullptr;
    ChipRow *m_videoFormats = nullptr;
    ChipRow *m_audioFormats = nullptr;
    Notice *m_mismatch = nullptr;
    Notice *m_audioOnly = nullptr;
    QWidget *m_videoSection = nullptr;
    VideoSettingsPanel *m_video = nullptr;
    AudioSettingsPanel *m_audio = nullptr;
    QLabel *m_footerText = nullptr;
    QLabel *m_footerHint = nullptr;
    ToolbarButton *m_results = nullptr;
    ToolbarButton *m_start = nullptr;
    bool m_stale = false;
};
