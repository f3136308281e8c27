#pragma once

#include <memory>
#include <string>
#include <utility>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLPageItem.h"
#include "conversion/framework/OXMTypes.h"

// The tree a writer node builds, made on first use: a reader node never builds one, and a large drawing has
// many reader nodes. Reads of a tree never made see an empty tree.
class CXMLNodeTree {
public:
    using Tree = boost::property_tree::ptree;

    CXMLNodeTree() = default;
    CXMLNodeTree(const CXMLNodeTree& other) : m_tree(other.m_tree ? std::make_unique<Tree>(*other.m_tree) : nullptr) {}
    CXMLNodeTree& operator=(const CXMLNodeTree& other)
    {
        if (this != &other) {
            m_tree = other.m_tree ? std::make_unique<Tree>(*other.m_tree) : nullptr;
        }
        return *this;
    }
    CXMLNodeTree& operator=(const Tree& tree)
    {
        made() = tree;
        return *this;
    }
    ~CXMLNodeTree() = default;

    operator Tree&() { return made(); }
    operator const Tree&() const { return seen(); }

    void swap(Tree& tree) { made().swap(tree); }
    void clear() { m_tree.reset(); }
    bool empty() const { return seen().empty(); }
    Tree::const_iterator begin() const { return seen().begin(); }
    Tree::const_iterator end() const { return seen().end(); }
    const Tree& get_child(const Tree::path_type& path) const { return seen().get_child(path); }
    Tree::iterator push_back(const Tree::value_type& value) { return made().push_back(value); }
    Tree& add_child(const Tree::path_type& path, const Tree& child) { return made().add_child(path, child); }

private:
    Tree& made()
    {
        if (!m_tree) {
            m_tree = std::make_unique<Tree>();
        }
        return *m_tree;
    }
    const Tree& seen() const
    {
        static const Tree none;
        return m_tree ? *m_tree : none;
    }

    std::unique_ptr<Tree> m_tree;
};

// One drawing element of a page. m_elementName is the tag the node was read from (reader) or writes
// (writer); writer factories choose the writer class by the reader's element name.
class CXMLShape : public CXMLPageItem {
public:
    using Element = std::pair<const std::string, boost::property_tree::ptree>;

    CXMLShape() = default;
    ~CXMLShape() override;

    void Release() override;
    virtual bool parse(CXMLPage* page, const Element& element);
    virtual bool readerToWriter(CXMLShape* readerShape);
    virtual bool convertToNative();
    virtual bool convertFromNative();
    virtual bool generate();

    OXMAttrMap getMergeParam() const;

    OXMAttrMap m_attrMap;
    std::string m_elementName;
    CXMLNodeTree m_ptree;
};
