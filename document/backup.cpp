#include "document/data_mod.h"
#include "document/drawing_file.h"

// In the form designer the set is only a stored property: a backup stream there would hold
// nothing anyone could undo.
void TpwDataMod::SetUndoFunction(TUndo Value) {
  if (Value == FUndoFunction) return;
  FUndoFunction = Value;
  if (ComponentState().Contains(csDesigning)) return;
  if (Value.Empty())
    FBackupStream.reset();
  else if (!FBackupStream)
    FBackupStream = std::make_unique<TMemoryStream>();
}

// The application hears of the backup while the previous one is still in the stream, so an
// undo handler can keep what it is about to lose.
void TpwDataMod::StartBackup(TBackupMode Mode) {
  if (OnBackup) OnBackup(this, Mode);
  if (FBackupStream) FBackupStream->Clear();
  FLastBackupMode = Mode;
  // Whatever reads the backup later reads it as a file written now.
  ResetFileHeader();
}

void TpwDataMod::Backup(TBackupMode Mode) {
  StartBackup(Mode);
  if (!FBackupStream) return;
  if (Mode == bmMove) {
    if (FSelectedList->Count() > 0) {
      FSelectedList->SaveObjects(*FBackupStream);
      AppendChangedRect();
    }
  } else if (Mode >= bmCreate && Mode <= 5) {
    // An application that keeps a journal undoes from it: a copy of the whole drawing before
    // every step would cost as much as the drawing is large.
    if (!IsEmpty() && !FJournal) SaveToStream(*FBackupStream);
  }
}

// The rectangle closes a move backup only: it tells an undo which area the move changed.
void TpwDataMod::AppendChangedRect() {
  if (!FBackupStream || FBackupStream->Size() == 0 || FLastBackupMode != bmMove) return;
  FBackupStream->Seek(0, soEnd);
  FBackupStream->WriteInteger(FChangedRect.Left);
  FBackupStream->WriteInteger(FChangedRect.Top);
  FBackupStream->WriteInteger(FChangedRect.Right);
  FBackupStream->WriteInteger(FChangedRect.Bottom);
}
