#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace Ui {
class CKeywordSettingWidget;
}

// One keyword list of a punishment mode: message keywords (type 0) or nickname keywords
// (type 1), in tags or as text, with import and export of list files. The list travels as one
// text, one keyword per line.
class CKeywordSettingWidget : public QWidget
{
    Q_OBJECT
public:
    enum Type { MessageKeywords = 0, NicknameKeywords = 1 };

    explicit CKeywordSettingWidget(QWidget *parent = nullptr);
    ~CKeywordSettingWidget() override;

    void SetType(int type);
    int Type() const { return m_type; }
    void SetKeywords(int type, const QString &text);
    // The list joined with "\n", with a keyword still in the input.
    QString Keywords();
    QStringList DeletedKeywords() const { return m_deleted; }
    // The owner shows import and export buttons of its own.
    void SetImportExportVisible(bool visible);
    bool CanExport() const;

    // Without dialogs: write the list to path (format by suffix); read path into the list.
    bool ExportTo(const QString &path);
    bool ImportFrom(const QString &path);
    QString ExportTitle() const;
    QString ImportTitle() const;

signals:
    void sgnSaveTypeAndKeyWords(int type, const QString &strKeyWord);
    void sgnExportEnabled(bool enabled);
    // A list was written: the title and the rich text of the box that says so.
    void sgnExportDone(const QString &title, const QString &text);

public slots:
    void onExport();
    void onImport();

private slots:
    void onKeywordsChanged();
    void onNewKeyword(const QString &strText);
    void OnChangeTypeClicked();
    void OnEditTypeChanged(int nType);

private:
    void setList(const QStringList &keywords);
    void updateExport();
    static QString startFolder();
    static void rememberFolder(const QString &path);

    Ui::CKeywordSettingWidget *m_ui;
    int m_type = MessageKeywords;
    QStringList m_keywords;
    QStringList m_deleted;
};
