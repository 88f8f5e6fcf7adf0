/*
 * Presents the open scene as a single thumbnail together with number fields for the camera size
 * and the frame rate. Each field carries an action that checks a typed value and writes it to the
 * scene's properties, or puts the old value back. In the other direction, activation and global
 * changes copy the properties into the fields, while a change of name renews only the thumbnail
 * and the title. A scene dropped on the thumbnail is loaded in place of the open one.
 */
#include "currentscenebrowser.h"

#include "iomanager.h"
#include "qkconsts.h"
#include "sceneproperties.h"
#include "tapplication.h"
#include "tcontextmenu.h"
#include "thumbnail.h"
#include "tscenemodel.h"
#include "tstringtable.h"

namespace {

TFrameDeclaration<TCurrentSceneBrowser> g_declaration("P_CurrentSceneBrowser");

// Asked for at each use instead of being stored, so no pointer to the properties is held while
// another scene is loaded.
SceneProperties *sceneProperties() { return TApplication::instance()->getScene().getProperties(); }

// Typed values outside 1..maximum are refused: the field shows the value
// in force again.
class CameraSizeChanger final : public TNumField::Action {
public:
  CameraSizeChanger(TNumField *field, bool width, Scene *view) : m_field(field), m_width(width), m_view(view) {}
  void notify(double value) override {
    TDimensionT<int> size = sceneProperties()->getCameraSize();
    // A reference into the local copy: the scene keeps its old size until setCameraSize() is
    // called.
    int &side = m_width ? size.lx : size.ly;
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // upper limit is exclusive at maximum + 1 because the fraction is cut off below: maximum + 0.5
    // still gives the maximum, while 0.9 is refused.
    if (!(value >= 1 && value < TCurrentSceneBrowser::MaxCameraSide + 1)) {
      m_field->setValue(side);
      return;
    }
    side = int(value);
    // An unchanged size ends here and spares the new icon.
    if (size == sceneProperties()->getCameraSize()) return;
    sceneProperties()->setCameraSize(size);
    // The icon shows the camera's frame.
    m_view->reset();
    m_view->invalidate();
  }

private:
  TNumField *m_field;
  // True when the field edits lx, false when it edits ly.
  bool m_width;
  Scene *m_view;
};

class FrameRateChanger final : public TNumField::Action {
public:
  explicit FrameRateChanger(TNumField *field) : m_field(field) {}
  void notify(double value) override {
    // The same form of test as for the camera size: NaN fails it, and a fraction above the maximum
    // is cut off by the cast.
    if (!(value >= 1 && value < TCurrentSceneBrowser::MaxFrameRate + 1)) {
      m_field->setValue(sceneProperties()->getFps());
      return;
    }
    sceneProperties()->setFps(int(value));
    // The sound columns cover the rows of the new rate.
    TApplication::instance()->getScene().updateLayout();
  }

private:
  TNumField *m_field;
};

// One name serves as widget name, help reference and key of the translated help text, so a field's
// name must exist in the string table.
TNumField *makeField(TWidget *parent, const std::string &name) {
  TNumField *field = new TNumField(parent, name);
  field->setContextHelpReference(name);
  field->setHelp(TStringTable::translate(name), std::wstring());
  field->setIsInteger(true);
  return field;
}

}  // namespace

// Scene -----------------------------------------------------------------------

Scene::Scene(TWidget *parent) : ThumbnailViewer(parent, "thumbnailViewer") {
  setBackgroundColor(TWidget::White);
  enableDropTarget(this);
}

void Scene::openContextMenu(int index, const TMouseEvent &event) {
  // A negative index means that no thumbnail was hit.
  if (index < 0) return;
  TContextMenu *menu = new TContextMenu(this);
  menu->addCommand("MI_SaveScene");
  TContextMenu::open(menu, event.m_pos);
}

// Replaces the thumbnail with a new one, so the grid holds exactly one and its icon is made from
// the present state. It does not ask for a repaint; the change handlers and the drop call
// invalidate() after it.
void Scene::reset() {
  clearThumbnails();
  insertThumbnail(new CurrentSceneThumbnail(getIconSize()), -1);
  updateContentSize();
}

bool Scene::onDragEnter(const Event &event) {
  m_accept = false;
  if (auto *files = dynamic_cast<const TFilePathListData *>(event.m_data)) {
    // Only one scene can be open, so a list of several files is refused.
    if (files->getFilePathCount() == 1) {
      std::string type = files->getFilePath(0).getType();
      m_accept = type == "dlt" || type == "kov";
    }
  } else if (auto *text = dynamic_cast<const TTextData *>(event.m_data)) {
    // The marker is 7 characters long. Shorter text simply compares as different, since position 0
    // is valid even in an empty string.
    m_accept = text->getText().compare(0, 7, L"__seq__") == 0;
  }
  return m_accept;
}

// Examines the data again and does not rely on the answer given by onDragEnter().
bool Scene::onDragDrop(const Event &event) {
  m_accept = false;
  TFilePath path;
  if (auto *files = dynamic_cast<const TFilePathListData *>(event.m_data)) {
    if (files->getFilePathCount() != 1 || files->getFilePath(0).getType() != "kov") return false;
    path = files->getFilePath(0);
  } else if (auto *text = dynamic_cast<const TTextData *>(event.m_data)) {
    const std::wstring &t = text->getText();
    // The path starts at index 8: seven characters of marker and one separator, which is skipped
    // without being checked. Text of 8 characters or fewer therefore holds no path.
    if (t.compare(0, 7, L"__seq__") != 0 || t.size() <= 8) return false;
    path = TFilePath(t.substr(8));
  }
  // Also catches data that is neither a file list nor text, for which path was never set.
  if (path.isEmpty()) return false;
  IoManager::instance()->loadScene(path);
  // Follows the load, so that the new thumbnail is made from the scene that is open now.
  reset();
  invalidate();
  return true;
}

// TCurrentSceneBrowser --------------------------------------------------------

TCurrentSceneBrowser::TCurrentSceneBrowser(TWidget *parent, const std::string &paneId, int)
    : TFrame(parent, paneId, 2) {
  setBackgroundColor(QkConsts::Gray210);
  setContextHelpReference("W_CurrentScene_Pane");
  // Must exist before the camera actions below, which store this pointer to renew the icon.
  m_scene = new Scene(this);
  m_width = makeField(this, "W_SceneBrowser_CamSize");
  m_height = makeField(this, "W_SceneBrowser_CamSize");
  m_fps = makeField(this, "W_SceneBrowser_FrameRate");
  m_width->addAction(new CameraSizeChanger(m_width, true, m_scene));
  m_height->addAction(new CameraSizeChanger(m_height, false, m_scene));
  m_fps->addAction(new FrameRateChanger(m_fps));
}

TCurrentSceneBrowser::~TCurrentSceneBrowser() {
  // Covers a pane that is destroyed without deactivate(), which would leave its address in the
  // registry.
  if (m_attached) TObserverRegistry::instance()->detach(this);
}

void TCurrentSceneBrowser::loadFields() {
  SceneProperties *p = sceneProperties();
  m_width->setValue(p->getCameraSize().lx);
  m_height->setValue(p->getCameraSize().ly);
  m_fps->setValue(p->getFps());
}

void TCurrentSceneBrowser::updateTitle() {
  std::wstring title = TStringTable::translate("P_CurrentSceneBrowser");
  TSceneModel &scene = TApplication::instance()->getScene();
  // Depth 0 is the main scene and keeps the plain title; inside a child sheet the scene's name is
  // added.
  if (scene.getChildDepth() != 0) title += L" :: SubScene: " + scene.getPath().getWideName();
  setTitle(title);
}

void TCurrentSceneBrowser::activate() {
  if (!m_attached) {
    m_attached = true;
    TObserverRegistry::instance()->attach(this);
  }
  // Notices were not received while the pane was inactive, so thumbnail, fields and title are all
  // brought up to date.
  m_scene->reset();
  loadFields();
  updateTitle();
}

void TCurrentSceneBrowser::deactivate() {
  if (m_attached) TObserverRegistry::instance()->detach(this);
  m_attached = false;
}

void TCurrentSceneBrowser::onChange(const TGlobalChange &) {
  m_scene->reset();
  m_scene->invalidate();
  loadFields();
  updateTitle();
}

// The fields are left alone, as a new name changes neither the camera nor the frame rate.
void TCurrentSceneBrowser::onChange(const TSceneNameChange &) {
  m_scene->reset();
  m_scene->invalidate();
  updateTitle();
}

void TCurrentSceneBrowser::configureNotify(const TDimension &size) {
  TFrame::configureNotify(size);
  TRect c = getClientRect();
  int x0 = c.x0, y0 = c.y0;
  // All places are fixed offsets from the client corner, whatever the pane's size. repaint()
  // relies on them: this area starts at y0 + 74, just past the dividing line at y0 + 73.
  m_scene->setGeometry(TRect(x0 + 40, y0 + 74, x0 + 155, y0 + 181));
  m_width->setGeometry(TRect(x0 + 103, y0 + 33, x0 + 131, y0 + 46));
  // Begins 12 columns after the width field ends (132 to 143 are free), which is the room for the
  // "x" between them.
  m_height->setGeometry(TRect(x0 + 144, y0 + 33, x0 + 172, y0 + 46));
  m_fps->setGeometry(TRect(x0 + 103, y0 + 15, x0 + 131, y0 + 28));
}

void TCurrentSceneBrowser::repaint() {
  TRect c = getClientRect();
  int W = getLx(), H = getLy();
  setColor(getBackgroundColor());
  // Has to come before the border, title and grips: it starts at the frame's own corner and would
  // paint over them.
  fillRect(0, 0, W - 1, c.y0 + 72);
  setColor(TWidget::White);
  drawFrameBorder(this);
  drawFrameTitle(this);
  drawFrameGrip(this, 0, 0, 1, 1);
  drawFrameGrip(this, W - 1, 0, -1, 1);
  drawFrameGrip(this, 0, H - 1, 1, -1);
  drawFrameGrip(this, W - 1, H - 1, -1, -1);
  setColor(TWidget::White);
  fillRect(c.x0, c.y0 + 74, c.x1, c.y1);
  setColor(QkConsts::Gray150);
  drawLine(TPoint(c.x0, c.y0 + 73), TPoint(c.x1, c.y0 + 73));
  // Labels are placed from the fields' geometry, so they follow when configureNotify() moves the
  // fields. The right-aligned ones end 10 pixels before their field.
  TRect w = m_width->getGeometry(), h = m_height->getGeometry(), f = m_fps->getGeometry();
  setColor(TWidget::Black);
  drawText(TRect(5, w.y0, w.x0 - 10, w.y1), TStringTable::translate("W_SceneBrowser_CamSize"),
           TWidget::Right);
  drawText(TRect(5, f.y0, f.x0 - 10, f.y1), TStringTable::translate("W_SceneBrowser_FrameRate"),
           TWidget::Right);
  drawText(TPoint(w.x0, w.y1 + 5), TStringTable::translate("W_SceneBrowser_Width"));
  // Uses w.y1 for the height label as well, which keeps both captions on one line.
  drawText(TPoint(h.x0, w.y1 + 5), TStringTable::translate("W_SceneBrowser_Height"));
  drawText(TRect(w.x1 + 1, w.y0, h.x0 - 1, w.y1), std::wstring(L"x"), TWidget::Center);
}
