/*
 * Maps DiskImage members to the columns of their table, keyed by id. Some names differ between the
 * two sides: text is stored as "comment" and size as "size_bytes".
 */
#include "schema/diskimages/DiskImage.h"

const ASDomain& DiskImage::domain() {
  // Built on the first call and shared by later ones.
  static const ASDomain d("DiskImage",
                          {
                              ASColumnOf<&DiskImage::id>("id"),
                              ASColumnOf<&DiskImage::fileShareId>("file_share_id"),
                              ASColumnOf<&DiskImage::name>("name"),
                              ASColumnOf<&DiskImage::text>("comment"),
                              ASColumnOf<&DiskImage::relativePath>("relative_path"),
                              ASColumnOf<&DiskImage::fullPath>("full_path"),
                              ASColumnOf<&DiskImage::enabled>("enabled"),
                              ASColumnOf<&DiskImage::size>("size_bytes"),
                          },
                          {0});
  return d;
}
