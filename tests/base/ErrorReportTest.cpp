// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ErrorReport.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalivue {
namespace {

// Checks how errors become messages: ErrorBoxText ends the sentence, Guarded catches what a
// function throws, and HandleError writes to stderr and calls the reporter if one is set. The
// fixture's reporter collects the texts in shown_; it captures this, so the destructor must take
// it off before the fixture is gone.
class ErrorReportTest : public ::testing::Test {
 protected:
  ErrorReportTest() {
    SetErrorReporter([this](const QString& text) { shown_.push_back(text.toStdString()); });
  }
  ~ErrorReportTest() override { SetErrorReporter({}); }

  std::vector<std::string> shown_;
};

// The last character decides. "!", ")" and "-" come before "." in the character table and add
// nothing; "/" and "?" come after it, so "Quoi ?" becomes "Quoi ?.". An empty message stays empty.
TEST_F(ErrorReportTest, AFullStopIsAddedOnlyAfterACharacterThatSortsAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"Fichier introuvable", "Fichier introuvable."},
      {"Erreur E/S 5", "Erreur E/S 5."},  // digits sort after "."
      {"Déjà fini.", "Déjà fini."},
      {"chemin/", "chemin/."},
      {"Attention !", "Attention !"},
      {"Quoi ?", "Quoi ?."},
      {"(voir plus haut)", "(voir plus haut)"},
      {"-", "-"},
      {"", ""},
      {"fin é", "fin é."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
}

TEST_F(ErrorReportTest, GuardedStopsEveryExceptionAndReportsIt) {
  Guarded([] {});
  EXPECT_TRUE(shown_.empty());
  Guarded([] { throw std::runtime_error("Fichier introuvable"); });
  Guarded([] { throw 42; });
  Guarded([] { throw std::string("not an exception class"); });
  // What is not a std::exception has no message to show and gets the general text.
  EXPECT_EQ(shown_, (std::vector<std::string>{"Fichier introuvable.", "Erreur inattendue.", "Erreur inattendue."}));
}

TEST_F(ErrorReportTest, AGuardWithItsOwnFailureHandlerGetsTheBareMessage) {
  std::vector<std::string> failures;
  const auto record = [&](const QString& message) { failures.push_back(message.toStdString()); };
  Guarded([] { throw std::runtime_error("page view failed"); }, record);
  Guarded([] { throw 1.5; }, record);
  Guarded([] {}, record);
  // The handler replaces the reporter, and its messages have no full stop added.
  EXPECT_EQ(failures, (std::vector<std::string>{"page view failed", "Erreur inattendue"}));
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ErrorReportTest, EveryMessageGoesToStderrWithOrWithoutAReporter) {
  ::testing::internal::CaptureStderr();
  HandleError(std::runtime_error("Disque plein"));
  // Taken off between the two errors: both reach stderr, but only the first reaches shown_.
  SetErrorReporter({});
  HandleError(QStringLiteral("Accès au fichier refusé"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kalivue : Disque plein.\nKalivue : Accès au fichier refusé.\n");
  EXPECT_EQ(shown_, std::vector<std::string>{"Disque plein."});
}

}  // namespace
}  // namespace kalivue
