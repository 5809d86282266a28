#pragma once

namespace ui {
class ViewController;
}

namespace screens {

// The chat component's screens on sample data of their own (a temporary
// service folder, removed when the launcher quits): the conversation list
// with last messages and unread badges, and a one-to-one conversation with
// text and image messages from two people with names and avatars.
ui::ViewController* makeChatList();
ui::ViewController* makeChatConversation();

}  // namespace screens
