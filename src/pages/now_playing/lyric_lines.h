#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The lyric reader's model: timed main lines, each with the translation stamped at the same
// time, and the line that is current at a position (the last line whose time has come).
// The lines are built again only when the texts change; a new position only moves the index.
class LyricLines : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mainText READ mainText WRITE setMainText NOTIFY textsChanged)
    Q_PROPERTY(QString translationText READ translationText WRITE setTranslationText NOTIFY textsChanged)
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int count READ count NOTIFY textsChanged)
    // The text shown when no timed line exists: "No lyrics" for blank texts, else the text as it is.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, TranslationRole, TimeRole };

    struct Line {
        qint64 timeMs = 0;
        QString text;
        QString translation;
    };

    using QAbstractListModel::QAbstractListModel;

    QString mainText() const { return m_main; }
    QString translationText() const { return m_translation; }
    void setMainText(const QString& text);
    void setTranslationText(const QString& text);
    double position() const { return double(m_position); }
    void setPosition(double positionMs);
    int currentIndex() const { return m_current; }
    int count() const { return int(m_lines.size()); }
    QString emptyText() const;
    const QList<Line>& lines() const { return m_lines; }

    Q_INVOKABLE double lineTime(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textsChanged();
    void positionChanged();
    void currentIndexChanged();

private:
    void rebuild();
    void updateCurrent();

    QString m_main;
    QString m_translation;
    QString m_builtFrom;
    bool m_built = false;
    QList<Line> m_lines;
    qint64 m_position = 0;
    int m_current = -1;
};

} // namespace velorin
