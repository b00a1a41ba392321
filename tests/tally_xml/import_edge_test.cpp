// What the books cannot hold, sent as Tally XML: through the import engine
// and through a real socket to the port 9000 listener, each document is
// refused, the refusal says why, and the books file is left exactly as it
// was, masters included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port9000_fixture.h"
#include "support/books_dump.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {
namespace {

using port9000_testing::ListenerTest;
using testing::dump_books;

std::string wrap(const std::string& body) { return "<ENVELOPE><BODY>" + body + "</BODY></ENVELOPE>"; }

// Debit legs in these tests carry a negative amount with the flag "Yes", credit legs a positive
// one with "No". Values go in unescaped, so a '<' or '&' in one would alter the document itself.
std::string leg(const std::string& ledger, const std::string& amount, const std::string& flag) {
    return "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + ledger + "</LEDGERNAME><ISDEEMEDPOSITIVE>" + flag +
           "</ISDEEMEDPOSITIVE><AMOUNT>" + amount + "</AMOUNT></ALLLEDGERENTRIES.LIST>";
}

// A journal of `legs`; `head` holds the date and number tags (or not).
std::string voucher(const std::string& head, const std::string& legs, const std::string& party = "") {
    std::string v = "<VOUCHER VCHTYPE=\"Journal\">" + head + "<VOUCHERTYPENAME>Journal</VOUCHERTYPENAME>";
    // Without a party the tag is left out altogether, which is not the same document as one with
    // an empty tag.
    if (!party.empty()) v += "<PARTYLEDGERNAME>" + party + "</PARTYLEDGERNAME>";
    return v + legs + "</VOUCHER>";
}

// The bad documents can share the default number E-1 because none of them is ever stored.
std::string dated(const std::string& date, const std::string& number = "E-1") {
    return "<DATE>" + date + "</DATE><VOUCHERNUMBER>" + number + "</VOUCHERNUMBER>";
}

// Balanced by construction: "10" gives -10 on the debit leg and 10 on the credit leg. Pass the
// amount without a sign.
std::string pair_of(const std::string& debit_ledger, const std::string& credit_ledger, const std::string& amount) {
    return leg(debit_ledger, "-" + amount, "Yes") + leg(credit_ledger, amount, "No");
}

struct BadDocument {
    const char* what;
    std::string xml;
    const char* error;  // a part of the refusal's text
};

// Most rows name a "Ghost" ledger the books do not have, so a master created before the refusal
// and left behind would show up in the dump. A new row should do the same.
std::vector<BadDocument> bad_documents() {
    // Legs are counted from zero, so the zero leg added after a pair is entries[2]. The
    // debits-only row is out of balance as well, yet the missing credit is what must be reported.
    // 1.7e308 still fits a double, so it has to be stopped by the limit of the books and not by
    // number parsing. In "Ghost\x01Ledger" the escape ends at 'L'; a letter from A to F there
    // would be read as part of it.
    return {
        {"an unbalanced voucher naming new ledgers",
         wrap(voucher(dated("20260601"), leg("Ghost Ledger", "-1000", "Yes") + leg("Ghost Cash", "900", "No"),
                      "Ghost Party")),
         "Double-entry imbalance"},
        {"a day February lacks", wrap(voucher(dated("20260230"), pair_of("Ghost Ledger", "Cash", "10"))),
         "DATE '20260230' is not a real date"},
        {"no date", wrap(voucher("<VOUCHERNUMBER>E-1</VOUCHERNUMBER>", pair_of("Ghost Ledger", "Cash", "10"))),
         "DATE is missing"},
        {"a two-digit year", wrap(voucher(dated("1-4-26"), pair_of("Ghost Ledger", "Cash", "10"))),
         "DATE '1-4-26' is not a real date"},
        {"before the year", wrap(voucher(dated("20260331"), pair_of("Ghost Ledger", "Cash", "10"))),
         "before the start of the company's current financial year"},
        {"a zero leg",
         wrap(voucher(dated("20260601"), pair_of("Ghost Ledger", "Cash", "10") + leg("Ghost Tax", "0", "No"))),
         "entries[2].amount must be above zero"},
        {"an amount that is no number",
         wrap(voucher(dated("20260601"), leg("Ghost Ledger", "-abc", "Yes") + leg("Cash", "abc", "No"))),
         "entries[0].amount must be above zero"},
        {"beyond the books",
         wrap(voucher(dated("20260601"), pair_of("Ghost Ledger", "Cash", "999999999999999.99"))),
         "entries[0].amount is beyond what the books hold"},
        {"debits only",
         wrap(voucher(dated("20260601"), leg("Ghost Ledger", "-10", "Yes") + leg("Cash", "-10", "Yes"))),
         "at least one debit and one credit"},
        {"a blank voucher number", wrap(voucher(dated("20260601", " "), pair_of("Ghost Ledger", "Cash", "10"))),
         "voucher_number must not be empty"},
        {"a ledger name with a control character",
         wrap(voucher(dated("20260601"), pair_of("Ghost\x01Ledger", "Cash", "10"))),
         "name must not contain control characters"},
        {"a ledger name of 201 characters",
         wrap(voucher(dated("20260601"), pair_of("Ghost Ledger", std::string(201, 'g'), "10"))),
         "name is longer than 200 characters"},
        {"a ledger master with an opening of 1.7e308",
         wrap("<LEDGER><NAME>Ghost Ledger</NAME><OPENINGBALANCE>1.7e308</OPENINGBALANCE></LEDGER>"),
         "Failed to import ledger 'Ghost Ledger': OPENINGBALANCE is beyond what the books hold"},
        {"a ledger master without a name", wrap("<LEDGER><NAME> </NAME><PARENT>Sundry Debtors</PARENT></LEDGER>"),
         "NAME must not be empty"},
        {"a stock master with an opening value of 1.7e308",
         wrap("<STOCKITEM><NAME>Ghost Item</NAME><OPENINGVALUE>1.7e308</OPENINGVALUE></STOCKITEM>"),
         "Failed to import stock item 'Ghost Item': OPENINGVALUE is beyond what the books hold"},
    };
}

class TallyImportEdge : public ListenerTest {
protected:
    // This must name the file db_ has open: for a path that cannot be opened dump_books returns
    // the same text each time, and the comparisons would say nothing.
    std::string path() const { return books_.file("books.sqlite"); }
    bool has_ledger(const std::string& name) {
        auto ledgers = db_->get_ledgers(1);
        for (const auto& l : *ledgers)
            if (l.name == name) return true;
        return false;
    }
};

TEST_F(TallyImportEdge, TheEngineRefusesEachDocumentWritingNothing) {
    // One dump serves all documents, so each is checked against the untouched books and not
    // against what the one before it left.
    const std::string before = dump_books(path());
    for (const auto& doc : bad_documents()) {
        SCOPED_TRACE(doc.what);
        auto r = TallyXmlEngine::import_tally_xml(*db_, 1, doc.xml);
        // Stops at the first document that is accepted: there is no error text to read then, and
        // the later dumps would differ as well.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(doc.error), std::string::npos) << r.error();
        EXPECT_EQ(dump_books(path()), before);
    }
    // The dump reads the file through its own connection, while this asks through db_, so a ledger
    // lingering on that side would be found too.
    EXPECT_FALSE(has_ledger("Ghost Ledger"));
    EXPECT_FALSE(has_ledger("Ghost Party"));
}

TEST_F(TallyImportEdge, Port9000RefusesEachDocumentWritingNothing) {
    const std::string before = dump_books(path());
    for (const auto& doc : bad_documents()) {
        SCOPED_TRACE(doc.what);
        const auto reply = port9000_testing::post(port_, doc.xml);
        // A refused import is still a normal HTTP answer. The refusal is in the XML body, as
        // nothing created and one error.
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find("<CREATED>0</CREATED>"), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find("<ERRORS>1</ERRORS>"), std::string::npos) << reply.body;
        EXPECT_EQ(dump_books(path()), before);
    }
    // The counter runs across all the documents posted above, so a single one counted as imported
    // would show.
    EXPECT_EQ(state_->total_vouchers_imported(), 0u);
}

// A refused voucher takes the masters it named with it; the vouchers around
// it, in the same batch, keep theirs.
TEST_F(TallyImportEdge, ARefusedVoucherLeavesNoMasterBesideGoodOnes) {
    // G-1 makes Good Rent and is stored. G-2 fails on 1000 against 900: its Ghost Ledger must go,
    // but Good Rent, which it also names, must stay. G-3 fails on its zero amounts and takes Ghost
    // Again with it. G-4 shows that the batch goes on after refusals.
    const std::string doc =
        wrap(voucher(dated("20260601", "G-1"), pair_of("Good Rent", "Cash", "10")) +
             voucher(dated("20260601", "G-2"), leg("Ghost Ledger", "-1000", "Yes") + leg("Good Rent", "900", "No")) +
             voucher(dated("20260601", "G-3"), pair_of("Good Rent", "Ghost Again", "0")) +
             voucher(dated("20260602", "G-4"), pair_of("Later Rent", "Cash", "20")));
    auto r = TallyXmlEngine::import_tally_xml(*db_, 1, doc);
    // A batch with some good vouchers succeeds and returns how many were stored, here G-1 and G-4.
    // The documents above, where nothing could be stored, return an error instead.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, 2u);
    EXPECT_TRUE(has_ledger("Good Rent"));
    EXPECT_TRUE(has_ledger("Later Rent"));
    EXPECT_FALSE(has_ledger("Ghost Ledger"));
    EXPECT_FALSE(has_ledger("Ghost Again"));
    // Posting the same names again finds what stayed and makes what went.
    auto again = TallyXmlEngine::import_tally_xml(
        *db_, 1, wrap(voucher(dated("20260603", "G-5"), pair_of("Ghost Ledger", "Good Rent", "5"))));
    // Ghost Ledger has to be made afresh here. An id kept from the creation that was undone would
    // point to a row that is no longer there.
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_TRUE(has_ledger("Ghost Ledger"));
}

}  // namespace
}  // namespace zelvora
