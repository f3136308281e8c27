#pragma once

class CXMLPage;

// Root of everything that stands on a page.
class CXMLPageItem {
public:
    CXMLPageItem() = default;
    CXMLPageItem(const CXMLPageItem&) = delete;
    CXMLPageItem& operator=(const CXMLPageItem&) = delete;
    virtual ~CXMLPageItem();

    virtual void Release();

    CXMLPage* m_parentPage = nullptr; // not owned
};
