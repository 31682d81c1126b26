/*
 * Supplies the base machinery for copying objects, lists of untyped pointers and trees of owned
 * components. TList keeps a vector whose size is always FCapacity, with FCount live slots in
 * front, and bumps FChanges on every change to its contents. A TComponent joins its owner's list
 * as soon as it is built, but the owner's insert notification waits in a process-wide queue until
 * DeliverInsertNotifications, AfterConstruction or InsertComponent takes it out. LoadComponent
 * marks a tree as loading, runs its description, delivers the queued inserts and only then calls
 * Loaded on each direct child and finally on the root.
 */
#include "platform/core/classes.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "platform/core/exceptions.h"
#include "platform/core/system.h"

// --- TPersistent ---------------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError("nil kann nicht zu einem " + std::string(typeid(*this).name()) +
                      " zugewiesen werden");
}

// Unless a class overrides this, every Assign ends in this error, since Assign always hands over
// to the source's AssignTo.
void TPersistent::AssignTo(TPersistent* Dest) const {
  throw EConvertError(std::string(typeid(*this).name()) + " kann nicht zu einem " +
                      typeid(*Dest).name() + " zugewiesen werden");
}

// --- TList ---------------------------------------------------------------------------------

TList::~TList() = default;

void TList::Error(const char* Msg, Integer Data) { throw EListError(Format(Msg, {Data})); }

void TList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= FCount) Error(PlatformText::ListIndexError, Index);
}

void TList::Grow() { SetCapacity(FCapacity + ListGrowthDelta(FCapacity)); }

Integer TList::Add(void* Item) {
  // The list grows only when full, and the return value is the new item's index: at count 3 and
  // capacity 3 it grows, stores the item in slot 3 and returns 3.
  if (FCount == FCapacity) Grow();
  FList[FCount] = Item;
  ++FChanges;
  return FCount++;
}

void TList::Insert(Integer Index, void* Item) {
  // Unlike CheckIndex, this accepts Index == FCount, which appends.
  if (Index < 0 || Index > FCount) Error(PlatformText::ListIndexError, Index);
  if (FCount == FCapacity) Grow();
  std::move_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + 1);
  FList[Index] = Item;
  ++FCount;
  ++FChanges;
}

void TList::Delete(Integer Index) {
  CheckIndex(Index);
  std::move(FList.begin() + Index + 1, FList.begin() + FCount, FList.begin() + Index);
  // The slot freed at the end is set to nil, so slots past the count hold no stale pointers.
  FList[--FCount] = nullptr;
  ++FChanges;
}

// Only the first occurrence is removed; -1 means the item was not in the list.
Integer TList::Remove(void* Item) {
  const Integer index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* Item) {
  // A nil result cannot tell a missing item from a nil item.
  return Remove(Item) >= 0 ? Item : nullptr;
}

Integer TList::IndexOf(const void* Item) const {
  for (Integer i = 0; i < FCount; ++i)
    if (FList[i] == Item) return i;
  return -1;
}

void TList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[Index1], FList[Index2]);
  ++FChanges;
}

void TList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  // NewIndex is checked before anything moves, so a bad target throws with the list unchanged. It
  // counts positions after the removal: [a, b, c] with Move(0, 2) gives [b, c, a].
  CheckIndex(NewIndex);
  void* item = Get(CurIndex);
  Delete(CurIndex);
  Insert(NewIndex, item);
}

void TList::Pack() {
  // Drops nil entries and keeps the order of the rest; the freed tail is reset to nil.
  const auto end = std::remove(FList.begin(), FList.begin() + FCount, nullptr);
  const auto kept = static_cast<Integer>(end - FList.begin());
  std::fill(end, FList.begin() + FCount, nullptr);
  if (kept != FCount) ++FChanges;
  FCount = kept;
}

void TList::Clear() {
  // The count goes first, because SetCapacity rejects a capacity below the count.
  SetCount(0);
  SetCapacity(0);
}

void* TList::First() const { return Get(0); }
void* TList::Last() const { return Get(FCount - 1); }

void* TList::Get(Integer Index) const {
  CheckIndex(Index);
  return FList[Index];
}

void TList::Put(Integer Index, void* Item) {
  CheckIndex(Index);
  FList[Index] = Item;
  ++FChanges;
}

void TList::SetCapacity(Integer NewCapacity) {
  if (NewCapacity < FCount || NewCapacity > MaxListSize)
    Error(PlatformText::ListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  // The shrink keeps the vector's size equal to FCapacity, which Add and Insert compare against
  // FCount.
  FList.resize(NewCapacity);
  FList.shrink_to_fit();
  FCapacity = NewCapacity;
}

void TList::SetCount(Integer NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) Error(PlatformText::ListCountError, NewCount);
  if (NewCount > FCapacity) SetCapacity(NewCount);
  // Only new slots are cleared to nil; shrinking the count leaves the storage past it as it was.
  if (NewCount > FCount)
    std::fill(FList.begin() + FCount, FList.begin() + NewCount, nullptr);
  if (NewCount != FCount) ++FChanges;
  FCount = NewCount;
}

// --- TComponent ----------------------------------------------------------------------------

namespace {
// Components whose owner has not yet heard of them, oldest first.
std::vector<TComponent*>& PendingInserts() {
  static std::vector<TComponent*> pending;
  return pending;
}

// Called only when the queue goes from empty to one entry, so one scheduled delivery serves every
// component queued before it runs.
void (*InsertNotificationScheduler)() = nullptr;

// Returns whether Component was still queued; taking it out guarantees that at most one insert
// notification is sent for it.
bool TakePendingInsert(TComponent* Component) {
  auto& pending = PendingInserts();
  const auto found = std::find(pending.begin(), pending.end(), Component);
  if (found == pending.end()) return false;
  pending.erase(found);
  return true;
}
}  // namespace

void SetInsertNotificationScheduler(void (*Schedule)()) { InsertNotificationScheduler = Schedule; }

void DeliverInsertNotifications() {
  // A handler may create or free components; each round takes the oldest one still pending.
  auto& pending = PendingInserts();
  while (!pending.empty()) pending.front()->AfterConstruction();
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner == nullptr) return;
  // A component made under a loading or designing owner starts in the same state.
  if (AOwner->FComponentState.Contains(csLoading))
    FComponentState += TComponentState{csLoading, csReading};
  if (AOwner->FComponentState.Contains(csDesigning)) FComponentState.Include(csDesigning);
  // Listed at once, heard of when complete: see AfterConstruction.
  AOwner->FComponents.push_back(this);
  FOwner = AOwner;
  auto& pending = PendingInserts();
  pending.push_back(this);
  if (pending.size() == 1 && InsertNotificationScheduler != nullptr) InsertNotificationScheduler();
}

void TComponent::AfterConstruction() {
  // Runs only once per component: a second call finds nothing queued and does nothing.
  if (!TakePendingInsert(this)) return;
  if (FOwner != nullptr) FOwner->Notification(this, opInsert);
}

TComponentLife* TComponent::Life() {
  // The shared record starts with one reference, the one the component itself holds.
  if (FLife == nullptr) FLife = new TComponentLife{this, 1};
  return FLife;
}

TComponent::~TComponent() {
  // Guarded references read nil from here on, also while the owned components go.
  if (FLife != nullptr) {
    FLife->Target = nullptr;
    if (--FLife->References == 0) delete FLife;
    FLife = nullptr;
  }
  // Taken off the queue so that a later delivery never reaches a freed component.
  TakePendingInsert(this);
  Destroying();
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::Destroying() {
  // The guard lets both the destructor and DestroyComponents call this; the whole subtree is
  // marked once.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* component : FComponents) component->Destroying();
}

void TComponent::DestroyComponents() {
  Destroying();
  while (!FComponents.empty()) {
    // Each delete shrinks FComponents, since the child's destructor calls RemoveComponent on this
    // owner, so the loop ends when every child is gone.
    TComponent* last = FComponents.back();
    // The component removes itself from this owner (with the remove notification) as it goes.
    delete last;
  }
}

void TComponent::SetName(const std::string& NewName) { FName = NewName; }

TComponent* TComponent::Components(Integer Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError(Format(PlatformText::ListIndexError, {Index}));
  return FComponents[Index];
}

Integer TComponent::ComponentIndex() const {
  if (FOwner == nullptr) return -1;
  const auto& siblings = FOwner->FComponents;
  return static_cast<Integer>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TComponent::SetComponentIndex(Integer Value) {
  if (FOwner == nullptr) return;
  auto& siblings = FOwner->FComponents;
  const Integer current = ComponentIndex();
  // Out-of-range targets are clamped: with three siblings, 7 becomes 2 and -4 becomes 0.
  Value = std::clamp(Value, 0, static_cast<Integer>(siblings.size()) - 1);
  if (Value == current) return;
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + Value, this);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* component : FComponents) {
    const std::string& name = component->FName;
    // Names are compared without regard to case, one char at a time; an empty name never matches.
    if (name.size() == AName.size() &&
        std::equal(name.begin(), name.end(), AName.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return component;
  }
  return nullptr;
}

void TComponent::SetDesigning(bool Value) {
  if (Value) FComponentState.Include(csDesigning);
  else FComponentState.Exclude(csDesigning);
  for (TComponent* component : FComponents) component->SetDesigning(Value);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // The notification is sent here at once, so the queued one is taken out to avoid a second.
  TakePendingInsert(AComponent);
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // Handlers are told before the erase, so they still find the component among the siblings.
  Notification(AComponent, opRemove);
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent),
                    FComponents.end());
  AComponent->FOwner = nullptr;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // The owner passes every insertion and removal on to all of its components, so siblings can
  // drop references to a component that goes away. A handler may free components, so the index
  // is checked against the current list on every step.
  for (auto i = FComponents.size(); i-- > 0;)
    if (i < FComponents.size()) FComponents[i]->Notification(AComponent, Operation);
}

void TComponent::Loaded() { FComponentState -= TComponentState{csLoading, csReading}; }

void TComponent::SetLoadingState(bool Loading) {
  if (Loading) FComponentState += TComponentState{csLoading, csReading};
  else FComponentState.Exclude(csReading);
  for (TComponent* component : FComponents) component->SetLoadingState(Loading);
}

void LoadComponent(TComponent& Root, const std::function<void()>& Describe) {
  Root.SetLoadingState(true);
  try {
    Describe();
  } catch (...) {
    Root.SetLoadingState(false);
    // On failure csLoading is cleared on the root and its direct children only, and the error is
    // thrown on.
    Root.FComponentState.Exclude(csLoading);
    for (TComponent* component : Root.FComponents) component->FComponentState.Exclude(csLoading);
    throw;
  }
  Root.SetLoadingState(false);
  // Queued inserts are delivered before any Loaded, so owners know of every component by then.
  DeliverInsertNotifications();
  // Loaded may create components; the snapshot holds the ones the description made.
  const std::vector<TComponent*> loaded = Root.FComponents;
  // Children are loaded in list order, so a sibling later in the list still carries csLoading
  // while an earlier one's Loaded runs.
  for (TComponent* component : loaded) component->Loaded();
  Root.Loaded();
}
