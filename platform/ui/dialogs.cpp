/*
 * Shows message boxes, file dialogs and help pages with Qt widgets, all reached through whichever
 * TDialogService is installed, so the free functions and TOpenDialog go wherever a replacement
 * service sends them. MessageDlg turns the button set into QMessageBox buttons and the clicked one
 * back into a modal result. The file dialog converts the platform's "description|pattern" filters
 * and its 1-based FilterIndex both ways, and help resolves a topic number to an HTML page on disk.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/ui/forms.h"
#include "platform/ui/private/qt_window.h"

namespace {

// Null means the default service answers.
TDialogService* InstalledService = nullptr;

TDialogService& DefaultService() {
  static TDialogService service;
  return service;
}

// "Map files (*.map)|*.MAP" becomes "Map files (*.map) (*.MAP *.map)": patterns match either
// case, as on the platform the filters come from.
QString QtFilter(const std::string& Filter) {
  const QStringList parts = QString::fromStdString(Filter).split('|');
  QStringList filters;
  // Parts come in description/pattern pairs; the condition drops a trailing description without
  // patterns, and an empty Filter yields no filters at all.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    // Patterns are separated by ';'; an already lower-case pattern is not added twice, and the
    // result uses Qt's ";;" between filters.
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << p.trimmed();
      if (p.trimmed().toLower() != p.trimmed()) patterns << p.trimmed().toLower();
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

// Leading stars and dots go, so "*.map" and ".map" both become "map", the form Qt's default suffix
// expects.
QString DefaultExtension(const std::string& DefaultExt) {
  QString ext = QString::fromStdString(DefaultExt);
  while (ext.startsWith('*') || ext.startsWith('.')) ext.remove(0, 1);
  return ext;
}

}  // namespace

std::string MessageDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  // mtCustom uses the application name, which TApplication::SetTitle sets.
  return QCoreApplication::applicationName().toStdString();
}

TModalResult TDialogService::MessageDlg(const std::string& Msg, TMsgDlgType DlgType,
                                        TMsgDlgButtons Buttons, Integer) {
  EnsureWidgetApplication();
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(MessageDlgCaption(DlgType)));
  box.setText(QString::fromStdString(Msg));
  switch (DlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: break;
  }
  struct TButton {
    TMsgDlgBtn Button;
    const char* Caption;
    QMessageBox::ButtonRole Role;
    TModalResult Result;
  };
  // Buttons appear in this table's order whatever the order of the set; mbAll, mbNoToAll and
  // mbYesToAll have no entry and are never shown.
  static const TButton buttons[] = {
      {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
      {mbNo, "&No", QMessageBox::NoRole, mrNo},
      {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
      {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
      {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
      {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
      {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
      {mbHelp, "&Help", QMessageBox::HelpRole, mrNone},
  };
  std::vector<std::pair<QAbstractButton*, TModalResult>> added;
  for (const TButton& b : buttons)
    if (Buttons.Contains(b.Button)) added.emplace_back(box.addButton(b.Caption, b.Role), b.Result);
  // A set with no shown button still gets OK, so the box can always be closed with a result.
  if (added.empty()) added.emplace_back(box.addButton("OK", QMessageBox::AcceptRole), mrOk);
  box.exec();
  for (const auto& [button, result] : added)
    if (box.clickedButton() == button) return result;
  // Reached when no added button was clicked: Cancel counts when it was offered, otherwise the
  // answer is mrNone.
  return Buttons.Contains(mbCancel) ? mrCancel : mrNone;
}

bool TDialogService::ExecuteFileDialog(TFileDialogRequest& Request) {
  EnsureWidgetApplication();
  QFileDialog dialog(nullptr, QString::fromStdString(Request.Title),
                     QString::fromStdString(Request.InitialDir), QtFilter(Request.Filter));
  dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(DefaultExtension(Request.DefaultExt));
  if (!Request.FileName.empty()) dialog.selectFile(QString::fromStdString(Request.FileName));
  const QStringList filters = dialog.nameFilters();
  // FilterIndex is 1-based; out-of-range values leave Qt's first filter selected.
  if (Request.FilterIndex >= 1 && Request.FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[Request.FilterIndex - 1]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  Request.FileName = dialog.selectedFiles().front().toStdString();
  // A chosen filter that is not in the list gives indexOf -1, so FilterIndex becomes 0.
  Request.FilterIndex = static_cast<Integer>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

std::string DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
  return QDir::homePath().toStdString();
}

// Example: "app.hlp" with Context 12 has path ".", so the folder "./app" is relative and the page
// becomes "<program dir>/app/12.html" once cleanPath drops the "./"; a page that does not exist
// gives an empty string.
std::string HelpTopicPage(const std::string& HelpFile, Integer Context) {
  EnsureWidgetApplication();
  QFileInfo file(QString::fromStdString(HelpFile));
  QString folder = file.path() + "/" + file.completeBaseName();
  if (QFileInfo(folder).isRelative()) folder = QCoreApplication::applicationDirPath() + "/" + folder;
  const QString page = QDir(folder).filePath(Context == 0 ? QString("index.html") : QString("%1.html").arg(Context));
  return QFileInfo::exists(page) ? QDir::cleanPath(page).toStdString() : std::string();
}

// The help window: the topic's page with its title, scrollable formatted text and working links
// to the other pages of the same help.
void TDialogService::ShowHelp(const std::string& HelpFile, Integer Context) {
  EnsureWidgetApplication();
  const std::string page = HelpTopicPage(HelpFile, Context);
  if (page.empty()) {
    MessageDlg("The help topic " + std::to_string(Context) + " of " + HelpFile + " is not available.", mtError,
               TMsgDlgButtons{mbOK}, 0);
    return;
  }
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  auto* browser = new QTextBrowser(&window);
  browser->setOpenExternalLinks(true);
  // The page's own folder is the search path, so relative links reach the other topic pages, while
  // external links open in the system browser.
  browser->setSearchPaths({QFileInfo(QString::fromStdString(page)).path()});
  browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page)));
  layout->addWidget(browser);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
  // The platform's texts are English whatever language Qt's own buttons would speak.
  close->button(QDialogButtonBox::Close)->setText("&Close");
  QObject::connect(close, &QDialogButtonBox::rejected, &window, &QDialog::reject);
  layout->addWidget(close);
  // Runs once now and again on every followed link, so the title follows the page shown, with
  // "Help" when the page has none.
  auto retitle = [&window, browser] {
    const QString title = browser->documentTitle();
    window.setWindowTitle(title.isEmpty() ? QString("Help") : title);
  };
  QObject::connect(browser, &QTextBrowser::sourceChanged, &window, retitle);
  retitle();
  window.resize(600, 520);
  window.exec();
}

TModalResult TDialogService::ShowModalForm(TForm& Form) { return Form.ShowModal(); }

TDialogService& DialogService() { return InstalledService != nullptr ? *InstalledService : DefaultService(); }

// std::exchange hands back the previous service so a test can put it back; passing null makes
// DialogService fall back to the default.
TDialogService* SetDialogService(TDialogService* Service) {
  return std::exchange(InstalledService, Service);
}

// Both free functions go through DialogService(), so an installed replacement also answers forms
// and messages shown this way.
TModalResult ShowModalForm(TForm& Form) { return DialogService().ShowModalForm(Form); }

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        Integer HelpCtx) {
  return DialogService().MessageDlg(Msg, DlgType, Buttons, HelpCtx);
}

// mtCustom gives no icon and the application name as caption.
void ShowMessage(const std::string& Msg) { MessageDlg(Msg, mtCustom, {mbOK}, 0); }

// FileName and FilterIndex change only when the user confirmed; IsSave, overridden by TSaveDialog,
// chooses between save and open mode.
bool TOpenDialog::Execute() {
  TFileDialogRequest request;
  request.Save = IsSave();
  request.Title = Title;
  request.Filter = Filter;
  request.FilterIndex = FilterIndex;
  request.DefaultExt = DefaultExt;
  request.InitialDir = InitialDir;
  request.FileName = FileName;
  if (!DialogService().ExecuteFileDialog(request)) return false;
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
  return true;
}
