/*
 * Replaces the web view's own alert, confirm, prompt and before-unload dialogs with GTK message
 * dialogs that are modal to the main window. onScriptDialog builds a dialog for the request's type
 * and runs it until it gets a response. It then writes the answer back into the request and
 * returns TRUE, so that WebKit shows no dialog of its own.
 */
#include "app/script_dialog.h"

#include <string>

#include "db/gbk.h"

namespace {

std::string utf8(const char* gbk) {
    return gbkToUtf8(gbk);
}

bool asksYesOrNo(WebKitScriptDialogType type) {
    return type == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
           type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
}

GtkWidget* newDialog(GtkWindow* parent, WebKitScriptDialogType type, const char* message) {
    // Every type but alert gets a question icon and a Cancel button, a prompt included.
    bool question = type != WEBKIT_SCRIPT_DIALOG_ALERT;
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", message);
    gtk_window_set_title(GTK_WINDOW(dialog), utf8("往来账款管理系统").c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    if (question)
        gtk_dialog_add_button(GTK_DIALOG(dialog), utf8("取消").c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), utf8("确定").c_str(), GTK_RESPONSE_OK);
    // Enter in the dialog chooses OK.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return dialog;
}

// A prompt's text field under the message, pre-filled; Enter in it confirms.
GtkWidget* addEntry(GtkWidget* dialog, const char* text) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), text != nullptr ? text : "");
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    // Packed at the end of the message area, so the field sits below the message text.
    gtk_box_pack_end(GTK_BOX(area), entry, FALSE, FALSE, 0);
    gtk_widget_show(entry);
    return entry;
}

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* request, gpointer parent) {
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
    GtkWidget* dialog =
        newDialog(GTK_WINDOW(parent), type, webkit_script_dialog_get_message(request));
    GtkWidget* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT)
        entry = addEntry(dialog, webkit_script_dialog_prompt_get_default_text(request));
    // gtk_dialog_run blocks in a nested loop until a button, Enter or closing the dialog gives a
    // response; any response other than OK counts as cancelled.
    bool confirmed = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    // Alerts and prompts carry no yes-or-no answer to set.
    if (asksYesOrNo(type)) webkit_script_dialog_confirm_set_confirmed(request, confirmed);
    // A cancelled prompt leaves its text unset, so the page's prompt() answers null.
    if (entry != nullptr && confirmed)
        webkit_script_dialog_prompt_set_text(request, gtk_entry_get_text(GTK_ENTRY(entry)));
    gtk_widget_destroy(dialog);
    // TRUE tells WebKit the dialog has been handled, so its default dialog is not shown.
    return TRUE;
}

}  // namespace

void answerScriptDialogs(GtkWindow* window, WebKitWebView* view) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), window);
}
