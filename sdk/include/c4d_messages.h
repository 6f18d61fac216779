// Messages that the host's parameter interface and object manager send to nodes, with their data records.
#pragma once

#include "c4d_baselist.h"

class BaseBitmap;

enum : Int32 {
  MSG_DESCRIPTION_COMMAND = 18,           // a button was pressed; data: DescriptionCommand
  MSG_MENUPREPARE = 22,                   // a node created by a command is about to be used; data: the document
  MSG_DESCRIPTION_CHECKDRAGANDDROP = 26,  // may the element be dropped on the field; data: DescriptionCheckDragAndDrop
  MSG_DESCRIPTION_GETBITMAP = 27,         // the image of a bitmap button; data: DescriptionGetBitmap
};

struct DescriptionCommand {
  DescID id;  // the pressed button
};

struct DescriptionCheckDragAndDrop {
  DescID id;                      // the target field
  GeListNode* element = nullptr;  // what is being dragged
  Bool result = true;             // the answer: may it be dropped
};

struct DescriptionGetBitmap {
  DescID id;                  // the bitmap button
  BaseBitmap* bmp = nullptr;  // the image handed back; it then belongs to the host
};
