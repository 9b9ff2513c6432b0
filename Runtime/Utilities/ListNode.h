#pragma once
#include "Runtime/Utilities/LinkedList.h"

// A list link owned by an object that is in one list per node it owns; data points at the owner
// from construction on, whether or not the node is linked. Same thread rule as the list.
template<class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* owner = nullptr) : data(owner) {}
    T* GetData() const { return data; }
    void SetData(T* owner) { data = owner; }

private:
    T* data;
};
