#pragma once
// The window's own dialogs for a page's alert, confirm and prompt: the program's title and
// Chinese buttons instead of the engine's dialogs, which show the page's internal address.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// Answers every script dialog of `view` with a dialog owned by `window`.
void answerScriptDialogs(GtkWindow* window, WebKitWebView* view);
