<?xml version="1.0" encoding="gb2312"?>
<!-- Draws a tree document (tree/node with name and dm) as nested lists whose items carry
     the node's name (mc) and key (dm). The pages draw the same list with script. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="gb2312"/>
  <xsl:template match="/">
    <xsl:apply-templates select="tree"/>
  </xsl:template>
  <xsl:template match="tree">
    <ul class="tree">
      <xsl:apply-templates select="node"/>
    </ul>
  </xsl:template>
  <xsl:template match="node">
    <li>
      <xsl:choose>
        <xsl:when test="node"><img src="minus.gif" class="fold" onclick="fold(this);"/></xsl:when>
        <xsl:otherwise><img src="dot.gif"/></xsl:otherwise>
      </xsl:choose>
      <span class="item" onclick="pick(this);">
        <xsl:attribute name="mc"><xsl:value-of select="@name"/></xsl:attribute>
        <xsl:attribute name="dm"><xsl:value-of select="@dm"/></xsl:attribute>
        <xsl:value-of select="@name"/>
      </span>
      <xsl:if test="node">
        <ul><xsl:apply-templates select="node"/></ul>
      </xsl:if>
    </li>
  </xsl:template>
</xsl:stylesheet>
