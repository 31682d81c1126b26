/*
 * Exercises the component model: owner lists and destruction order, insert and remove
 * notifications to owners and siblings, guarded references that read null once their component is
 * freed, the loading and designing states, the pointer list TList and TPersistent assignment. The
 * global journal records, in order, what Probe components hear and when they are freed. Each test
 * that compares it clears it right before the calls whose order it checks. Probe frees its owned
 * components in its own destructor, so their removals are logged while it still runs as a Probe.
 */
#include "platform/core/classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

// Logs what happens to components, in order.
std::vector<std::string> journal;

// Component that logs its frees, its Loaded calls and the notifications it hears about others, and
// that clears Watched when the watched component is removed.
class Probe : public TComponent {
public:
  // The name is set in the body, after the base constructor has finished, so the base constructor
  // runs while the component still has no name.
  Probe(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
  ~Probe() override {
    // Owned components go first, while this component still answers as a Probe.
    DestroyComponents();
    // The suffix shows whether csDestroying was already set when this body ran; every free the
    // tests expect carries it, whether by delete or by the owner.
    journal.push_back("free " + Name() +
                      (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
  }
  void Loaded() override {
    // Logs whether csLoading is still set when Loaded is called; the load test expects it for
    // every component, the owner included.
    journal.push_back("loaded " + Name() + (ComponentState().Contains(csLoading) ? " (loading)" : ""));
    // The base handler runs after the entry is written, so the logged state is the one before the
    // base handles Loaded.
    TComponent::Loaded();
  }
  TComponent* Watched = nullptr;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // The base handling runs first, and only then is the event logged or the reference dropped.
    TComponent::Notification(AComponent, Operation);
    // Notifications about itself are left out, so the journal shows only what each component hears
    // about others.
    if (AComponent != this)
      journal.push_back(Name() + (Operation == opInsert ? " hears insert " : " hears remove ") +
                        AComponent->Name());
    // This is what the sibling test checks: after b is deleted, a's Watched reads null.
    if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
  }
};

// Owned components are listed in creation order, found by name, reordered by index and freed last
// one first.
TEST(Component, OwnerListsInCreationOrderAndFreesLastFirst) {
  journal.clear();
  {
    Probe form(nullptr, "Form");
    auto* a = new Probe(&form, "A");
    auto* b = new Probe(&form, "B");
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_EQ(form.Components(0), a);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // The lookup for "b" finds the component named "B", so names are compared regardless of case;
    // an unknown name gives null.
    EXPECT_EQ(form.FindComponent("b"), b);
    EXPECT_EQ(form.FindComponent("C"), nullptr);
    // B is moved to the front and back again before the scope ends, so the free order checked
    // below is the creation order.
    b->SetComponentIndex(0);
    EXPECT_EQ(form.Components(0), b);
    // Index 2 is past the two owned components and raises EListError rather than returning null.
    EXPECT_THROW(form.Components(2), EListError);
    b->SetComponentIndex(1);
    // Clearing here leaves only what happens when form goes out of scope.
    journal.clear();
  }
  // B, created last, goes first; its removal is heard by its sibling A and then by Form. A goes
  // next and only Form hears. Form's entry comes last because Probe frees its owned components
  // before logging itself.
  EXPECT_EQ(journal, (std::vector<std::string>{"free B (destroying)", "A hears remove B",
                                               "Form hears remove B", "free A (destroying)",
                                               "Form hears remove A", "free Form (destroying)"}));
}

// Components joined to an owner by InsertComponent are announced to the owner and to the
// components it already holds; freeing one announces the removal and takes it out of the owner's
// list.
TEST(Component, SiblingsHearInsertAndRemoveAndDropReferences) {
  journal.clear();
  Probe form(nullptr, "Form");
  // Inserted after construction, so that the names are known when the others hear of it.
  auto* a = new Probe(nullptr, "A");
  form.InsertComponent(a);
  auto* b = new Probe(nullptr, "B");
  form.InsertComponent(b);
  a->Watched = b;
  // A hears of B, but B never hears of A: only components already present hear of a newcomer, and
  // the owner hears after them.
  EXPECT_EQ(journal, (std::vector<std::string>{"Form hears insert A", "A hears insert B",
                                               "Form hears insert B"}));
  journal.clear();
  // Deleting b tells A, which clears Watched, and removes b from form's list, leaving one.
  delete b;
  EXPECT_EQ(a->Watched, nullptr);
  EXPECT_EQ(form.ComponentCount(), 1);
}

// The owner hears of a component once it is complete: as its own class, with the name its
// constructor gave it, and not at all when it went before it was heard of.
TEST(Component, OwnersHearOfANewComponentWhenItIsComplete) {
  // A subclass whose construction finishes after Probe's; only then does dynamic_cast to Special
  // succeed.
  struct Special : Probe {
    Special(TComponent* owner, std::string name) : Probe(owner, std::move(name)) {}
  };
  // Owner that records, for each insert it hears, whether the component is already seen as a
  // Special.
  struct Watcher : Probe {
    using Probe::Probe;
    std::vector<bool> special;
    void Notification(TComponent* AComponent, TOperation Operation) override {
      Probe::Notification(AComponent, Operation);
      if (Operation == opInsert) special.push_back(dynamic_cast<Special*>(AComponent) != nullptr);
    }
  };
  journal.clear();
  Watcher form(nullptr, "Form");
  auto* a = new Special(&form, "A");
  // The component is in the owner's list as soon as its constructor runs, but no notification has
  // gone out yet.
  EXPECT_EQ(form.ComponentCount(), 1) << "listed at once";
  EXPECT_TRUE(journal.empty()) << "heard of later";
  // AfterConstruction delivers the held-back insert; by now the object is a complete Special, so
  // the owner records true.
  a->AfterConstruction();
  EXPECT_EQ(form.special, std::vector<bool>{true});
  EXPECT_EQ(journal, std::vector<std::string>{"Form hears insert A"});
  // A second call sends nothing, as the unchanged size of special shows.
  a->AfterConstruction();
  EXPECT_EQ(form.special.size(), 1u) << "once only";

  journal.clear();
  // B is left without AfterConstruction, so its insert stays pending; Gone is created and deleted
  // at once, so its insert is never delivered.
  new Special(&form, "B");
  delete new Probe(&form, "Gone");
  // Sends the pending inserts: only B's arrives. The journal first shows Gone's removal heard by
  // B, A and Form, B hearing it although its own insert is still pending, then A and Form hear of
  // B.
  DeliverInsertNotifications();
  EXPECT_EQ(form.special, (std::vector<bool>{true, true}));
  EXPECT_EQ(journal, (std::vector<std::string>{"free Gone (destroying)", "B hears remove Gone",
                                               "A hears remove Gone", "Form hears remove Gone",
                                               "A hears insert B", "Form hears insert B"}));
}

// TGuarded holds a reference that reads null once its component is freed, whether deleted itself
// or freed with its owner; copies read null too.
TEST(Component, GuardedReferencesReadNilOnceTheComponentIsFreed) {
  Probe form(nullptr, "Form");
  auto* a = new Probe(&form, "A");
  auto* child = new Probe(a, "Child");
  TGuarded<Probe> first(a);
  // The copy is made while a is alive; it reads null as soon as first does.
  TGuarded<Probe> copy = first;
  TGuarded<TComponent> ofChild(child);
  TGuarded<Probe> unset;
  EXPECT_EQ(first.Get(), a);
  EXPECT_EQ(copy->Name(), "A");
  EXPECT_EQ(unset.Get(), nullptr);
  // Deleting a frees child as well, which clears ofChild.
  delete a;  // its child goes with it
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(ofChild.Get(), nullptr);

  // A new component, wherever it is placed, is not the one that went.
  auto* b = new Probe(&form, "B");
  // The guard stays null even if b was allocated where a had been; only assigning b binds it
  // again.
  EXPECT_EQ(first.Get(), nullptr);
  first = b;
  EXPECT_EQ(first.Get(), b);
  {
    // References that outlive every other holder keep what they share alive on their own.
    TGuarded<Probe> last(new Probe(nullptr, "Loose"));
    // Freeing the loose component through the guard makes it read null while the guard is still in
    // scope.
    delete last.Get();
    EXPECT_EQ(last.Get(), nullptr);
  }
}

// LoadComponent marks the owner and the components its description makes as loading, sends their
// inserts after the description returns, calls Loaded on each owned component in list order and on
// the owner last, and then clears csLoading.
TEST(Component, LoadComponentRunsLoadedInComponentOrderAfterTheDescription) {
  journal.clear();
  Probe form(nullptr, "Form");
  Probe* second = nullptr;
  // In the expected journal, Second hears of First because the inserts go out only after both
  // exist, and Loaded follows the reordered list, Second before First.
  LoadComponent(form, [&] {
    auto* first = new Probe(&form, "First");
    second = new Probe(&form, "Second");
    EXPECT_TRUE(first->ComponentState().Contains(csLoading));
    EXPECT_TRUE(form.ComponentState().Contains(csLoading));
    second->SetComponentIndex(0);  // the description may reorder
    // Clearing inside the description shows that no insert has been heard yet while it runs.
    journal.clear();
  });
  // The owner hears of the new components, by their names, when the description has made them.
  EXPECT_EQ(journal, (std::vector<std::string>{"Second hears insert First", "Form hears insert First",
                                               "First hears insert Second", "Form hears insert Second",
                                               "loaded Second (loading)", "loaded First (loading)",
                                               "loaded Form (loading)"}));
  EXPECT_FALSE(second->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
}

// Setting designing on the owner marks the components it already owns and those it gains
// afterwards.
TEST(Component, DesigningReachesOwnedAndLaterComponents) {
  Probe form(nullptr, "Form");
  auto* a = new Probe(&form, "A");
  form.SetDesigning(true);
  auto* b = new Probe(&form, "B");
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
}

// Twenty items are added and Capacity is recorded each time it changes: it grows to 4, 8, 12 and
// then 28.
TEST(List, GrowsAddsInsertsAndPacks) {
  TList list;
  int items[20];
  std::vector<Integer> capacities;
  for (int& item : items) {
    list.Add(&item);
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<Integer>{4, 8, 12, 28}));

  // Two slots are nulled and a null is inserted at the front, so Pack removes three nulls: 21
  // entries become 18, and index 3 now holds items[4].
  list.Put(3, nullptr);
  list.Put(7, nullptr);
  list.Insert(0, nullptr);
  list.Pack();
  EXPECT_EQ(list.Count(), 18);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.First(), &items[0]);
  EXPECT_EQ(list.Get(3), &items[4]);
  EXPECT_EQ(list.Last(), &items[19]);

  // Move takes the first item to index 17, the end; Exchange swaps the ends, bringing items[0]
  // back to the front and leaving items[1] last.
  list.Move(0, 17);
  EXPECT_EQ(list.Last(), &items[0]);
  list.Exchange(0, 17);
  EXPECT_EQ(list.First(), &items[0]);
  // items[1] is at index 17, so Remove returns 17; Extract then finds nothing and returns null.
  EXPECT_EQ(list.Remove(&items[1]), 17);
  EXPECT_EQ(list.Extract(&items[1]), nullptr);
}

// Each error carries the platform's German message with the value that was refused; after all four
// failures the list still holds its single entry.
TEST(List, ErrorsCarryThePlatformMessages) {
  TList list;
  list.Add(nullptr);
  // Returns the EListError message, or "no error" when nothing was thrown, so a missing throw
  // shows up as a mismatch.
  auto message = [](auto action) -> std::string {
    try {
      action();
    } catch (const EListError& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { list.Get(1); }), "Der Index der Liste überschreitet das Maximum (1)");
  EXPECT_EQ(message([&] { list.Delete(-1); }), "Der Index der Liste überschreitet das Maximum (-1)");
  // With one entry held, a capacity of 0 is refused.
  EXPECT_EQ(message([&] { list.SetCapacity(0); }), "Die Kapazität der Liste ist erschöpft (0)");
  EXPECT_EQ(message([&] { list.SetCount(-2); }), "Zu viele Einträge in der Liste (-2)");
  EXPECT_EQ(list.Count(), 1);
}

// The base TPersistent cannot take values from another TPersistent nor from null; both raise
// EConvertError.
TEST(Persistent, AssignWithoutSupportRaises) {
  TPersistent a, b;
  EXPECT_THROW(a.Assign(&b), EConvertError);
  EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

}  // namespace
