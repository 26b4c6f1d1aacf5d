// The text binding: a label that shows one property of its view's data
// context and follows it, and the message box's texts and buttons.
#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "engine/object_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "engine/ui/text.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/dialog_service.hpp"
#include "framework/views/text_binding.hpp"
#include "template_view_locator.hpp"
#include "views_fixture.hpp"

using namespace framework;

namespace {

// A score board: the window's labels bind its data context; the nested
// view's label binds the nested view's own data context.
const char* kBoardJson = R"({"name": "Board", "components": [{"type": "Window"}], "children": [
  {"name": "Title", "components": [{"type": "Text", "fields": {"text": "template"}},
                                   {"type": "TextBinding", "fields": {"path": "Title", "format": "[{0}]"}}]},
  {"name": "Result", "components": [{"type": "Text"}, {"type": "TextBinding", "fields": {"path": "Result", "format": "{0:D2}"}}]},
  {"name": "Player", "components": [{"type": "UIView"}], "children": [
    {"name": "Name", "components": [{"type": "Text"}, {"type": "TextBinding", "fields": {"path": "Title"}}]}]}]})";

// A message box whose parts carry labels and buttons.
const char* kAlertJson = R"({"id": 1, "name": "AlertDialog",
  "components": [{"type": "AlertDialogWindow", "fields": {"title": {"ref": 2}, "message": {"ref": 3},
                  "confirmButton": {"ref": 4}, "neutralButton": {"ref": 5}, "cancelButton": {"ref": 6}}}],
  "children": [{"id": 2, "name": "Title", "components": [{"type": "Text"}]},
               {"id": 3, "name": "Message", "components": [{"type": "Text"}]},
               {"id": 4, "name": "Confirm", "components": [{"type": "Button"}], "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
               {"id": 5, "name": "Neutral", "components": [{"type": "Button"}], "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
               {"id": 6, "name": "Cancel", "components": [{"type": "Button"}], "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})";

// Adds real labels and buttons to the view fixture. The locator parses templates at their first
// load, so registering the component types in the constructor is early enough.
class TextBindingTest : public viewtest::ViewsTest {
protected:
    TextBindingTest() {
        engine::RegisterUiComponents();
        locator->Add("Board", kBoardJson);
        locator->Add("AlertDialog", kAlertJson);
    }
    // The object at a path of child names below `root`, or null.
    static engine::GameObject* Find(engine::GameObject& root, const std::string& path) {
        // Takes one name per round. For "Player/Name" the slash is at 6, giving "Player" and a new
        // start of 7; no further slash is found, so "Name" is taken and start becomes 11, the
        // length, which ends the loop. An empty path returns the root itself.
        engine::GameObject* go = &root;
        size_t start = 0;
        while (start < path.size()) {
            size_t end = path.find('/', start);
            std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            engine::GameObject* next = nullptr;
            // Looks at direct children only and does not stop at a match, so among children of the
            // same name the last one is taken.
            for (int i = 0; i < go->transform()->childCount(); ++i)
                if (auto* child = go->transform()->GetChild(i)->gameObject(); child->Name() == part) next = child;
            if (!next) return nullptr;
            go = next;
            start = end == std::string::npos ? path.size() : end + 1;
        }
        return go;
    }
    // Null when the path leads nowhere or the object has no Text. The tests use the pointer
    // directly, so a path must match the template's names.
    static engine::Text* Label(engine::GameObject& root, const std::string& path) {
        auto* go = Find(root, path);
        return go ? go->GetComponent<engine::Text>() : nullptr;
    }
    std::shared_ptr<viewtest::TemplateViewLocator> locator = std::make_shared<viewtest::TemplateViewLocator>();
};

}  // namespace

TEST_F(TextBindingTest, LabelsFollowTheirViewsDataContextAndItsChanges) {
    auto board = locator->LoadWindow<Window>("Board");
    ASSERT_TRUE(board);
    auto& root = *board->gameObject();
    EXPECT_EQ(Label(root, "Title")->text(), "template") << "without a data context the text stays";

    // Set on the inactive clone, as a dialog does before showing.
    auto first = std::make_shared<AlertDialogViewModel>();
    // Set before the model is attached, so the label must read the current value on binding and
    // not merely wait for the next change.
    first->SetTitle("Round 1");
    board->SetDataContext(first);
    EXPECT_EQ(Label(root, "Title")->text(), "[Round 1]");
    // The result starts at 0, and the D2 format pads it to two digits.
    EXPECT_EQ(Label(root, "Result")->text(), "00");
    EXPECT_EQ(Label(root, "Player/Name")->text(), "") << "the nested view has no data context";

    first->SetTitle("Round 2");
    // Called on the view model itself, this changes its result. D2 pads the digits and does not
    // count the sign, so the label reads "-03".
    first->OnClick(AlertDialogButton::Neutral);
    EXPECT_EQ(Label(root, "Title")->text(), "[Round 2]");
    EXPECT_EQ(Label(root, "Result")->text(), "-03");

    // A new data context: the old one no longer reaches the labels.
    auto second = std::make_shared<AlertDialogViewModel>();
    second->SetTitle("Final");
    board->SetDataContext(second);
    // Changes the replaced model after the switch. A subscription left on it would overwrite the
    // label with "[stale]".
    first->SetTitle("stale");
    EXPECT_EQ(Label(root, "Title")->text(), "[Final]");

    auto player = std::make_shared<AlertDialogViewModel>();
    player->SetTitle("ann");
    // Child 2 is Player, after Title and Result. Its label binds to the nearest view above it, so
    // it takes the title from this model and not from the board's.
    root.transform()->GetChild(2)->gameObject()->GetComponent<UIView>()->SetDataContext(player);
    EXPECT_EQ(Label(root, "Player/Name")->text(), "ann");
    second->SetTitle("Final 2");
    EXPECT_EQ(Label(root, "Player/Name")->text(), "ann") << "the outer view is not its source";

    // A view model that lists no properties shows them as empty.
    board->SetDataContext(std::make_shared<ViewModelBase>());
    // Only the value becomes empty. The format is still applied, which leaves the two brackets.
    EXPECT_EQ(Label(root, "Title")->text(), "[]");
}

TEST_F(TextBindingTest, MalformedFormatFailsTheLoadOrTheAssignment) {
    try {
        // The placeholder is never closed, so the fault surfaces while the template is read. The
        // message must name both the template and the field, or it would be hard to locate among
        // many labels.
        engine::ObjectTree::ParseTemplate(
            R"({"name": "Bad", "components": [{"type": "Text"}, {"type": "TextBinding", "fields": {"path": "Title", "format": "{0"}}]})",
            "UI/Bad.prefab");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("UI/Bad.prefab"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("format"), std::string::npos) << e.what();
    }
    auto board = locator->LoadWindow<Window>("Board");
    auto* binding = board->gameObject()->transform()->GetChild(0)->gameObject()->GetComponent<TextBinding>();
    // A binding supplies a single value, at index 0, so a format asking for index 1 is refused.
    EXPECT_THROW(binding->SetFormat("{1}"), engine::FormatException);
    // The refused assignment must leave the earlier format in force, so the label keeps working
    // after the exception.
    EXPECT_EQ(binding->Format(), "[{0}]");
}

// Follows the whole way from the Alert arguments through the bound view model to the labels, and
// back from a button's click event to the result.
TEST_F(TextBindingTest, MessageBoxShowsItsTextsAndEndsWithTheButtonClicked) {
    DefaultDialogService service{locator};
    struct Case {
        int press;
        const char* part;  // the button clicked
    };
    const Case cases[] = {{AlertDialogButton::Positive, "Confirm"},
                          {AlertDialogButton::Neutral, "Neutral"},
                          {AlertDialogButton::Negative, "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        // All three labels are given, so each button is available in every round and only the one
        // pressed differs.
        auto pressed = service.Alert("Quit?", "Progress is saved.", "Yes", "Later", "No", false);
        auto window = std::dynamic_pointer_cast<AlertDialogWindow>(global->Current());
        ASSERT_TRUE(window);
        auto& root = *window->gameObject();
        EXPECT_EQ(Label(root, "Title")->text(), "Quit?");
        EXPECT_EQ(Label(root, "Message")->text(), "Progress is saved.");
        EXPECT_EQ(Label(root, "Confirm/Label")->text(), "Yes");
        EXPECT_EQ(Label(root, "Neutral/Label")->text(), "Later");
        EXPECT_EQ(Label(root, "Cancel/Label")->text(), "No");
        auto* button = Find(root, c.part)->GetComponent<engine::Button>();
        ASSERT_TRUE(button);
        // Raises the button's own event instead of calling the window, so the test fails if the
        // window has not connected that part to its click handling.
        button->onClick.Invoke();
        ASSERT_TRUE(pressed->IsDone());
        EXPECT_EQ(pressed->Result(), c.press);
        // The box must be gone before the next round, which takes the manager's current window to
        // be its own.
        EXPECT_EQ(global->Count(), 0);
    }
}
