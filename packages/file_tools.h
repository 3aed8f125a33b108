#pragma once
// Folder and zip functions for lessons and hot-loaded code. Stateless, any thread; failures are
// thrown as std::runtime_error carrying the error text.
#include <QString>

namespace packages {

class FileTools {
 public:
  // Unpacks every entry under dstDir, replacing files already there. An entry that would leave
  // dstDir, a link entry or one over the caps fails the whole unpacking. `filter` is not used.
  static void UnzipFile(const QString& zipFile, const QString& dstDir, const QString& filter = {});
  // Replaces zipFile with an archive of srcDir's content. Links inside srcDir fail the packing.
  static void ZipFile(const QString& srcDir, const QString& zipFile, const QString& filter = {});
  // Replaces dstDir with a copy of srcDir: sub-folders first, then files. Links are not copied.
  static void CopyDir(const QString& srcDir, const QString& dstDir);
};

}  // namespace packages
